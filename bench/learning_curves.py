#!/usr/bin/python3
"""Learning curves of a tarnel cross-validation (a `tarnel cv` directory of one regression target).

  epochs DIR   the seed networks' training and validation MAE and RMSE by epoch (their
               logError and logValidationError, mean over every seed network of every fold),
               then the trees' validation curve: boosters of the head's settings and inputs
               (reference_trees.py's `head` setting, own+wider+mc1024) fitted on each fold's
               train list and scored on its validation list after every round, mean over folds.
  sizes DIR    inner-fold scores over training-set size: in each outer fold's training part
               the inner fold reference_trees.py --inner holds out is scored, trained on 25, 50,
               75 and 100 % of the rest (nested random subsets, fixed seed): the trees (head
               settings) and, with --tarnel BIN, the front door's model (`tarnel train` with its
               defaults, then `tarnel predict`).

Usage:
  bench/learning_curves.py epochs DIR [--cache FILE.npz] [--jobs N]
  bench/learning_curves.py sizes DIR --split random|scaffold [--tarnel BIN --work DIR]
      [--cache FILE.npz] [--jobs N]
"""
import argparse
import csv
import glob
import os
import subprocess
import sys

import numpy as np
import xgboost

from cv_experiment import dataset_path, fold_lists, read_labels, read_list, read_smiles, test_folds
from reference_trees import SETTINGS, features, fit_predict, inner_lists, scores

HEAD_FEATURES = ["own", "wider", "mc1024"]
SHARES = (0.25, 0.5, 0.75, 1.0)


def network_curves(experiment):
    """Mean by epoch over every seed network: training MAE, RMSE, validation MAE, RMSE."""
    runs = []
    for log in sorted(glob.glob(os.path.join(experiment, "models", "fold*", "fold0", "model*", "logError"))):
        train = np.loadtxt(log)
        validation = np.loadtxt(os.path.join(os.path.dirname(log), "logValidationError"))
        runs.append(np.column_stack([train[:, 1], train[:, 0], validation[:, 1], validation[:, 0]]))
    if not runs:
        sys.exit(f"learning_curves: no seed network logs under {experiment}/models")
    epochs = min(len(r) for r in runs)
    return len(runs), np.mean([r[:epochs] for r in runs], axis=0)


def trees_curve(experiment, x, y, jobs):
    """Validation MAE after each round, mean over folds, of boosters trained on each fold's train list."""
    params = {k: v for k, v in SETTINGS["head"].items() if k != "early_stopping_rounds"}
    curves = []
    for f in test_folds(experiment):
        d = os.path.join(experiment, "test", "cv", f"fold{f}")
        train, validation = read_list(os.path.join(d, "train")), read_list(os.path.join(d, "validation"))
        model = xgboost.XGBRegressor(**params, eval_metric="mae", random_state=0, n_jobs=jobs)
        model.fit(x[train], y[train], eval_set=[(x[train], y[train]), (x[validation], y[validation])], verbose=False)
        result = model.evals_result()
        curves.append(np.column_stack([result["validation_0"]["mae"], result["validation_1"]["mae"]]))
    return np.mean(curves, axis=0)


def tarnel_predictions(tarnel, work, smiles, y, train, test, jobs):
    os.makedirs(work, exist_ok=True)
    for name, rows in (("train", train), ("test", test)):
        with open(os.path.join(work, f"{name}.csv"), "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["smiles", "y"])
            for i in rows:
                w.writerow([smiles[i], repr(float(y[i]))])
    model = os.path.join(work, "model")
    subprocess.run(["rm", "-rf", model], check=True)
    subprocess.run([tarnel, "train", os.path.join(work, "train.csv"), "--target-col", "y", "-o", model, "-j", str(jobs)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    out = os.path.join(work, "predicted.csv")
    subprocess.run([tarnel, "predict", model, os.path.join(work, "test.csv"), "-o", out, "-j", str(jobs)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out, newline="") as f:
        return np.array([float(r["prediction"]) if r["status"] == "ok" else np.nan for r in csv.DictReader(f)])


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("what", choices=["epochs", "sizes"])
    p.add_argument("experiment")
    p.add_argument("--split", choices=["random", "scaffold"], default="random")
    p.add_argument("--tarnel")
    p.add_argument("--work", default="learning-curves")
    p.add_argument("--cache")
    p.add_argument("--jobs", type=int, default=2)
    args = p.parse_args()

    experiment = args.experiment
    _, labels = read_labels(dataset_path(experiment))
    y = labels[:, 0]
    smiles = read_smiles(experiment)
    x = features(HEAD_FEATURES, smiles, args.cache)

    if args.what == "epochs":
        n, curve = network_curves(experiment)
        print(f"seed networks ({n}): epoch, training MAE, RMSE, validation MAE, RMSE")
        for e in [0, 9, 19, 29, 49, 69, 89, 109, 129, 149]:
            if e < len(curve):
                print(f"{e + 1:>5} {curve[e, 0]:.3f} {curve[e, 1]:.3f} {curve[e, 2]:.3f} {curve[e, 3]:.3f}")
        trees = trees_curve(experiment, x, y, args.jobs)
        best = int(np.argmin(trees[:, 1]))
        print(f"trees: round, training MAE, validation MAE (best {trees[best, 1]:.3f} at round {best + 1})")
        for r in [10, 50, 100, 200, 300, 500, 750, 1000, 1500, 2000]:
            if r <= len(trees):
                print(f"{r:>5} {trees[r - 1, 0]:.3f} {trees[r - 1, 1]:.3f}")
        return

    rng_seed = 20240611
    pooled = {share: {"trees": [], "tarnel": [], "measured": []} for share in SHARES}
    for f in test_folds(experiment):
        train, _ = fold_lists(experiment, f)
        inner_train, held = inner_lists(train, smiles, f, 5, args.split)
        order = np.random.RandomState(rng_seed + f).permutation(len(inner_train))
        for share in SHARES:
            part = [inner_train[i] for i in sorted(order[:int(round(share * len(inner_train)))])]
            pooled[share]["measured"].append(y[held])
            pooled[share]["trees"].append(fit_predict("head", x, y, part, held, args.jobs, 0))
            if args.tarnel:
                work = os.path.join(args.work, f"fold{f}-{int(share * 100)}")
                pooled[share]["tarnel"].append(tarnel_predictions(args.tarnel, work, smiles, y, part, held, args.jobs))
            print(f"fold {f} {int(share * 100)} % done", file=sys.stderr)
    print(f"share, training molecules per inner fold, trees MAE / RMSE{', tarnel MAE / RMSE' if args.tarnel else ''}")
    for share in SHARES:
        measured = np.concatenate(pooled[share]["measured"])
        line = f"{int(share * 100):>4} % {int(round(share * len(inner_train))):>6}"
        for part in ["trees"] + (["tarnel"] if args.tarnel else []):
            predicted = np.concatenate(pooled[share][part])
            keep = ~np.isnan(predicted)
            mae, rmse = scores(measured[keep], predicted[keep])
            line += f"   {mae:.3f} / {rmse:.3f}"
        print(line)


if __name__ == "__main__":
    main()
