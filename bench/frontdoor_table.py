#!/usr/bin/env python3
"""One table row per `tarnel cv` experiment of bench/frontdoor_cv.sh.

Usage: bench/frontdoor_table.py NAME=DIR ...

Prints, pooled over all test molecules: one seed model's MAE and RMSE (mean
and sd over the seed models), the mean of the seed models (the model
directory's prediction) and, from report/parts.csv, the networks' mean alone.
"""
import csv
import math
import statistics
import sys


def pooled_rows(summary):
    """The rows of the 'Pooled over all folds' block: name -> (n, rmse, aae)."""
    rows, inside = {}, False
    for line in summary:
        if line.startswith("Pooled over all folds"):
            inside = True
            continue
        if inside:
            words = line.split()
            if not words:
                if rows:
                    break
                continue
            if words[0] == "model":
                continue
            rows[words[0]] = (int(words[1]), float(words[2]), float(words[3]))
    return rows


def networks_alone(directory):
    try:
        with open(directory + "/report/parts.csv") as f:
            rows = list(csv.DictReader(f))
    except FileNotFoundError:
        return None
    errors = [float(r["network"]) - float(r["measured"]) for r in rows]
    return (sum(abs(e) for e in errors) / len(errors), math.sqrt(sum(e * e for e in errors) / len(errors)))


def main():
    print("| run | single model MAE | single model RMSE | mean of the models MAE / RMSE | networks alone MAE / RMSE |")
    print("|---|---|---|---|---|")
    for arg in sys.argv[1:]:
        name, _, directory = arg.partition("=")
        with open(directory + "/report/summary.txt") as f:
            rows = pooled_rows(f.read().splitlines())
        seeds = [v for k, v in rows.items() if k != "ensemble"]
        rmse = [v[1] for v in seeds]
        aae = [v[2] for v in seeds]
        sd = lambda v: statistics.stdev(v) if len(v) > 1 else 0.0
        ensemble = rows["ensemble"]
        alone = networks_alone(directory)
        print("| %s | %.3f ± %.3f | %.3f ± %.3f | %.3f / %.3f | %s |" % (
            name, statistics.mean(aae), sd(aae), statistics.mean(rmse), sd(rmse), ensemble[2], ensemble[1],
            "%.3f / %.3f" % alone if alone else "-"))


if __name__ == "__main__":
    main()
