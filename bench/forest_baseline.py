#!/usr/bin/python3
"""A random forest on exactly the folds of a tarnel cross-validation, beside tarnel's scores.

For each test fold of the experiment, a scikit-learn RandomForestClassifier (500 trees,
class_weight="balanced", fixed random_state) is fitted on 2048-bit Morgan fingerprints of
radius 2 (RDKit) of the fold's training molecules (its train and validation lists: what the
fold's tarnel models learnt from) with a label for the target, and predicts the fold's test
list. Per classification target it prints the pooled AUROC and AUPRC (average_precision_score),
their mean over the targets, and, given --summary, tarnel's ensemble and single figures from
report/summary.json beside them.

The experiment is a `tarnel cv` directory (test/cv/foldF/{train,validation,test}, the molecules'
SMILES in data/NAME.molecules.csv) or a tarnelCV one (--test T, SMILES from the input CSV
through the converter's row map, --csv and --row-map). Labels come from the experiment's data
set file, or from --labels, a data set file of the same molecules in the same order.

--folds F,G,... fits and scores the forest on those test folds only, and scores tarnel's ensemble
on the same folds from DIR/report/predictions.csv (for a quicker comparison on part of the folds).

Usage:
  bench/forest_baseline.py DIR [--test cv] [--labels DATASET] [--csv CSV --smiles-col COL
      --row-map IDS] [--summary JSON | --folds LIST] [--jobs N] [--predictions OUT.csv]
"""
import csv
import json
import os
import sys
import time

import numpy as np
from rdkit import Chem, RDLogger
from rdkit.Chem import rdFingerprintGenerator
from sklearn.ensemble import RandomForestClassifier
from sklearn.metrics import average_precision_score, roc_auc_score

from cv_experiment import dataset_path, experiment_parser, fold_lists, read_labels, read_smiles, test_folds


def fingerprints(smiles):
    RDLogger.DisableLog("rdApp.*")
    generator = rdFingerprintGenerator.GetMorganGenerator(radius=2, fpSize=2048)
    out = np.zeros((len(smiles), 2048), dtype=np.uint8)
    for i, s in enumerate(smiles):
        mol = Chem.MolFromSmiles(s)
        if mol is not None:
            out[i] = generator.GetFingerprintAsNumPy(mol)
    return out


def tarnel_on_folds(path, names, folds):
    """tarnel's pooled ensemble AUROC and AUPRC per target on the test molecules of these folds."""
    with open(path, newline="") as f:
        rows = [r for r in csv.DictReader(f) if int(r["fold"]) in folds]
    out = {}
    for name in names:
        measured = f"measured_{name}"
        if measured not in rows[0] and len(names) == 1:  # one target: its own name, or none
            measured = next(c for c in rows[0] if c.startswith("measured"))
        predicted = "predicted" + measured[len("measured"):]
        pairs = [(float(r[measured]), float(r[predicted])) for r in rows if r[measured] != ""]
        y, s = np.array([p[0] for p in pairs]), np.array([p[1] for p in pairs])
        scores = {"auroc": roc_auc_score(y, s), "auprc": average_precision_score(y, s)}
        out[name] = {"ensemble": scores, "single": {"auroc": np.nan, "auprc": np.nan}}
    return out


def main():
    p = experiment_parser(__doc__)
    p.add_argument("--csv")
    p.add_argument("--smiles-col", default="smiles")
    p.add_argument("--row-map")
    p.add_argument("--summary")
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--predictions")
    p.add_argument("--folds", help="only these test folds (comma list); tarnel's scores then come from "
                   "DIR/report/predictions.csv on the same folds")
    args = p.parse_args()

    experiment = args.experiment
    folds = test_folds(experiment, args.test)
    if args.folds:
        folds = [int(f) for f in args.folds.split(",")]
    labels_path = args.labels or dataset_path(experiment)
    names, labels = read_labels(labels_path)
    smiles = read_smiles(experiment, args.csv, args.smiles_col, args.row_map)
    if len(smiles) != len(labels):
        sys.exit(f"forest_baseline: {len(smiles)} SMILES for {len(labels)} molecules of {labels_path}")
    start = time.time()
    x = fingerprints(smiles)

    predicted = np.full(labels.shape, np.nan)
    tested = np.zeros(len(labels), dtype=bool)
    for f in folds:
        train, test = fold_lists(experiment, f, args.test)
        tested[test] = True
        for k in range(len(names)):
            rows = [i for i in train if not np.isnan(labels[i, k])]
            y = labels[rows, k]
            if len(set(y)) < 2:
                continue
            forest = RandomForestClassifier(n_estimators=500, class_weight="balanced", random_state=0,
                                            n_jobs=args.jobs)
            forest.fit(x[rows], y.astype(int))
            predicted[test, k] = forest.predict_proba(x[test])[:, list(forest.classes_).index(1)]
        print(f"fold {f} done ({time.time() - start:.0f} s)", file=sys.stderr)

    tarnel = {}
    if args.folds:
        tarnel = tarnel_on_folds(os.path.join(experiment, "report", "predictions.csv"), names, folds)
    elif args.summary:
        with open(args.summary) as f:
            for t in json.load(f)["targets"]:
                tarnel[t["name"]] = t
    print(f"{'target':<16} {'n':>6} {'forest AUROC':>13} {'AUPRC':>7}   {'tarnel ens AUROC':>16} {'AUPRC':>7}"
          f" {'single AUROC':>13} {'AUPRC':>7}")
    sums = np.zeros(6)
    for k, name in enumerate(names):
        keep = tested & ~np.isnan(labels[:, k]) & ~np.isnan(predicted[:, k])
        y, s = labels[keep, k], predicted[keep, k]
        auroc, auprc = roc_auc_score(y, s), average_precision_score(y, s)
        t = tarnel.get(name if name in tarnel else next(iter(tarnel), ""), None) if tarnel else None
        ens = (t["ensemble"]["auroc"], t["ensemble"]["auprc"]) if t else (np.nan, np.nan)
        single = (t["single"]["auroc"], t["single"]["auprc"]) if t else (np.nan, np.nan)
        sums += np.array([auroc, auprc, *ens, *single])
        print(f"{name:<16} {keep.sum():>6} {auroc:>13.3f} {auprc:>7.3f}   {ens[0]:>16.3f} {ens[1]:>7.3f}"
              f" {single[0]:>13.3f} {single[1]:>7.3f}")
    m = sums / len(names)
    print(f"{'mean':<16} {'':>6} {m[0]:>13.3f} {m[1]:>7.3f}   {m[2]:>16.3f} {m[3]:>7.3f} {m[4]:>13.3f} {m[5]:>7.3f}")
    print(f"forest: {len(folds)} folds x {len(names)} targets in {time.time() - start:.0f} s", file=sys.stderr)
    if args.predictions:
        with open(args.predictions, "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["index"] + [f"forest_{n}" for n in names])
            for i in np.flatnonzero(tested):
                w.writerow([i] + ["" if np.isnan(v) else repr(float(v)) for v in predicted[i]])


if __name__ == "__main__":
    main()
