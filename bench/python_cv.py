"""10-fold cross-validation of ESOL from Python (cross_val_score with
TarnelRegressor on tarnel's folds) against `tarnel cv` with the same folds
and options. Prints each fold's RMSE both ways, the pooled RMSE, and whether
every test prediction agrees bit for bit.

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
        # Keeps the fold's predictions; cross_val_score runs the folds in turn.
        p = estimator.predict(X)
        predictions[X.index.to_numpy()] = p
        return -rmse(p, y_test)

    start = time.perf_counter()
    scores = cross_val_score(tarnel.TarnelRegressor(n_jobs=jobs), table, y, cv=folds, scoring=score)
    return -scores, predictions, time.perf_counter() - start


def command_line_side(exe, data, k, jobs, work):
    start = time.perf_counter()
    subprocess.run([exe, "cv", data, "--target-col", TARGET, "-k", str(k), "-j", str(jobs), "--no-plots",
                    "-o", os.path.join(work, "cv")], check=True, capture_output=True)
    elapsed = time.perf_counter() - start
    with open(os.path.join(work, "cv", "report", "predictions.csv"), newline="") as f:
        rows = list(csv.DictReader(f))
    # index: the molecule's position in the converted data set (every ESOL row converts).
    index = np.array([int(r["index"]) for r in rows])
    fold = np.array([int(r["fold"]) for r in rows])
    predicted = np.array([float(r["predicted"]) for r in rows])
    measured = np.array([float(r["measured"]) for r in rows])
    predictions = np.full(index.max() + 1, np.nan)
    predictions[index] = predicted
    per_fold = np.array([rmse(predicted[fold == f], measured[fold == f]) for f in range(k)])
    return per_fold, predictions, elapsed


def main():
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    k = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "esol.csv")
    # round_trip: the doubles the command line's reader makes of the same text.
    table = pd.read_csv(data, float_precision="round_trip")
    y = table[TARGET].to_numpy()
    folds = tarnel.CVFolds(n_splits=k, seed=1)
    work = tempfile.mkdtemp(prefix="tarnel-cv-")
    try:
        py_folds, py_pred, py_time = python_side(table, y, folds, jobs)
        cli_folds, cli_pred, cli_time = command_line_side(os.path.join(build, "tarnel"), data, k, jobs, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"ESOL, {len(y)} molecules, {folds}, default options, {jobs} threads")
    print("fold  RMSE cross_val_score   RMSE tarnel cv")
    for f, (a, b) in enumerate(zip(py_folds, cli_folds)):
        print(f"{f:4d}  {a:20.6f}   {b:14.6f}")
    print(f"pooled RMSE: Python {rmse(py_pred, y):.6f}, tarnel cv {rmse(cli_pred, y):.6f}")
    print(f"mean of the folds' RMSE: Python {py_folds.mean():.6f}, tarnel cv {cli_folds.mean():.6f}")
    print("every test prediction equal bit for bit:", bool(np.array_equal(py_pred, cli_pred)))
    print(f"time: Python {py_time:.1f} s, tarnel cv {cli_time:.1f} s")


if __name__ == "__main__":
    main()
