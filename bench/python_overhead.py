"""Training and prediction from Python against the same through `tarnel` on
the command line, on the same CSV with the same options: the binding's cost.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead.py build [repeats] [jobs]

Prints the best of `repeats` wall-clock times (default 3) of train and of
predict each way, and checks the two ways give the same predictions.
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

import tarnel

TARGET = "measured log solubility in mols per litre"


def best_of(repeats, run):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        result = run()
        times.append(time.perf_counter() - start)
    return min(times), result


def main():
    build = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    data = os.path.join(source, "data", "esol.csv")
    exe = os.path.join(build, "tarnel")
    work = tempfile.mkdtemp(prefix="tarnel-bench-")
    cli_model, out = os.path.join(work, "cli.model"), os.path.join(work, "out.csv")
    try:
        def cli_train():
            shutil.rmtree(cli_model, ignore_errors=True)
            subprocess.run([exe, "train", data, "-o", cli_model, "--target-col", TARGET, "-j", str(jobs)],
                           check=True, capture_output=True)

        def cli_predict():
            subprocess.run([exe, "predict", cli_model, data, "-o", out, "-j", str(jobs)],
                           check=True, capture_output=True)
            with open(out, newline="") as f:
                return np.array([float(r["prediction"]) for r in csv.DictReader(f)])

        table = pd.read_csv(data, float_precision="round_trip")  # the exact doubles of the text
        model = tarnel.TarnelRegressor(n_jobs=jobs)
        t_cli_train, _ = best_of(repeats, cli_train)
        t_cli_predict, cli_predictions = best_of(repeats, cli_predict)
        t_py_train, _ = best_of(repeats, lambda: model.fit(table, table[TARGET]))
        t_py_predict, py_predictions = best_of(repeats, lambda: model.predict(table))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    n = len(table)
    print(f"ESOL, {n} molecules, default options, {jobs} threads; best of {repeats} (wall clock)")
    print(f"{'':10s} {'command line':>14s} {'Python':>10s} {'Python - command line':>22s}")
    for name, cli, py in (("train", t_cli_train, t_py_train), ("predict", t_cli_predict, t_py_predict),
                          ("both", t_cli_train + t_cli_predict, t_py_train + t_py_predict)):
        print(f"{name:10s} {cli:13.3f}s {py:9.3f}s {py - cli:+21.3f}s")
    print("same predictions bit for bit:", bool(np.array_equal(cli_predictions, py_predictions)))


if __name__ == "__main__":
    main()
