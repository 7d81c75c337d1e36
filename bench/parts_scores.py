#!/usr/bin/env python3
"""Scores of the network alone, the trees head alone and their mean from the
report/parts.csv of tarnel cv runs with a trees head.

Usage: bench/parts_scores.py NAME=DIR ...   (DIR: a tarnel cv experiment)
Prints one line per run and part: MAE, RMSE, R^2 over all test molecules.
"""
import csv
import math
import sys


def scores(measured, predicted):
    n = len(measured)
    mae = sum(abs(p - m) for m, p in zip(measured, predicted)) / n
    rmse = math.sqrt(sum((p - m) ** 2 for m, p in zip(measured, predicted)) / n)
    mean = sum(measured) / n
    total = sum((m - mean) ** 2 for m in measured)
    r2 = 1 - sum((p - m) ** 2 for m, p in zip(measured, predicted)) / total
    return mae, rmse, r2


def main():
    print(f"{'run':32} {'part':8} {'MAE':>6} {'RMSE':>6} {'R2':>6}")
    for arg in sys.argv[1:]:
        name, _, directory = arg.partition("=")
        with open(directory + "/report/parts.csv") as f:
            rows = list(csv.DictReader(f))
        measured = [float(r["measured"]) for r in rows]
        network = [float(r["network"]) for r in rows]
        trees = [float(r["trees"]) for r in rows]
        parts = {"network": network, "trees": trees,
                 "mean": [(a + b) / 2 for a, b in zip(network, trees)]}
        for part, predicted in parts.items():
            mae, rmse, r2 = scores(measured, predicted)
            print(f"{name:32} {part:8} {mae:6.3f} {rmse:6.3f} {r2:6.3f}")


if __name__ == "__main__":
    main()
