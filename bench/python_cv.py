"""10-fold cross-validation of ESOL from Python (cross_val_score with
TarnelRegressor on tarnel's folds) against the command line on the same
folds: per fold `tarnel train` on the training rows and `tarnel predict` on
the test rows. Prints each fold's RMSE both ways, the pooled RMSE, and
whether every prediction agrees bit for bit.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_cv.py build [jobs] [folds]
"""

import csv
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd
from sklearn.model_selection import cross_val_score

import tarnel

TARGET = "measured log solubility in mols per litre"


def rmse(a, b):
    return float(np.sqrt(np.mean((np.asarray(a) - np.asarray(b)) ** 2)))


def python_side(table, y, folds, jobs):
    predictions = np.full(len(y), np.nan)

    def score(estimator, X, y_test):
        # Keeps the fold's predictions; cross_val_score runs folds in order.
        p = estimator.predict(X)
        predictions[X.index.to_numpy()] = p
        return -rmse(p, y_test)

    start = time.perf_counter()
    scores = cross_val_score(tarnel.TarnelRegressor(n_jobs=jobs), table, y, cv=folds, scoring=score)
    return -scores, predictions, time.perf_counter() - start


def command_line_side(exe, table, folds, jobs, work):
    predictions = np.full(len(table), np.nan)
    per_fold = []
    start = time.perf_counter()
    for f, (train, test) in enumerate(folds.split(table)):
        rows, tests = os.path.join(work, f"train{f}.csv"), os.path.join(work, f"test{f}.csv")
        model, out = os.path.join(work, f"fold{f}.model"), os.path.join(work, f"out{f}.csv")
        table.iloc[train].to_csv(rows, index=False)
        table.iloc[test].to_csv(tests, index=False)
        subprocess.run([exe, "train", rows, "-o", model, "--target-col", TARGET, "-j", str(jobs)],
                       check=True, capture_output=True)
        subprocess.run([exe, "predict", model, tests, "-o", out, "-j", str(jobs)], check=True, capture_output=True)
        with open(out, newline="") as f_out:
            p = np.array([float(r["prediction"]) for r in csv.DictReader(f_out)])
        predictions[test] = p
        per_fold.append(rmse(p, table[TARGET].to_numpy()[test]))
    return np.array(per_fold), predictions, time.perf_counter() - start


def main():
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    k = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    # round_trip: the doubles the command line's reader makes of the same text.
    table = pd.read_csv(os.path.join(source, "data", "esol.csv"), float_precision="round_trip")
    y = table[TARGET].to_numpy()
    folds = tarnel.CVFolds(n_splits=k, seed=1)
    work = tempfile.mkdtemp(prefix="tarnel-cv-")
    try:
        py_folds, py_pred, py_time = python_side(table, y, folds, jobs)
        cli_folds, cli_pred, cli_time = command_line_side(os.path.join(build, "tarnel"), table, folds, jobs, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"ESOL, {len(y)} molecules, {folds}, default options, {jobs} threads")
    print("fold  RMSE Python   RMSE command line")
    for f, (a, b) in enumerate(zip(py_folds, cli_folds)):
        print(f"{f:4d}  {a:11.6f}   {b:17.6f}")
    print(f"pooled RMSE: Python {rmse(py_pred, y):.6f}, command line {rmse(cli_pred, y):.6f}")
    print(f"mean of the folds' RMSE (cross_val_score): {py_folds.mean():.6f}")
    print("every prediction equal bit for bit:", bool(np.array_equal(py_pred, cli_pred)))
    print(f"time: Python {py_time:.1f} s, command line {cli_time:.1f} s")


if __name__ == "__main__":
    main()
