#!/usr/bin/python3
"""How far predictions are pulled in at the ends of the target range: for the
molecules with the lowest and the highest 5 % of measured values, the mean of
(predicted - measured) and the RMSE, from tarnelCV report's predictions.csv.

Usage: tail_bias.py NAME=PREDICTIONS_CSV ...
"""
import csv
import math
import sys


def main():
    print(f"{'setting':16s} {'low bias':>9s} {'low RMSE':>9s} {'high bias':>10s} {'high RMSE':>10s}")
    for argument in sys.argv[1:]:
        name, path = argument.split("=", 1)
        with open(path, newline="") as f:
            rows = sorted((float(r["measured"]), float(r["predicted"])) for r in csv.DictReader(f))
        k = max(1, len(rows) // 20)
        tails = [rows[:k], rows[-k:]]
        figures = []
        for tail in tails:
            figures.append(sum(p - m for m, p in tail) / k)
            figures.append(math.sqrt(sum((p - m) ** 2 for m, p in tail) / k))
        print(f"{name:16s} {figures[0]:+9.3f} {figures[1]:9.3f} {figures[2]:+10.3f} {figures[3]:10.3f}")


if __name__ == "__main__":
    main()
