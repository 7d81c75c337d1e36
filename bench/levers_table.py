#!/usr/bin/env python3
"""Gathers the inner-fold searches of bench/network_levers_cv.sh into one table.

Usage: bench/levers_table.py WORK_DIR NAME [NAME ...]

For every set and fold kind in WORK_DIR and every candidate of the searches
NAME, prints the pooled MAE and RMSE of the inner test predictions (the mean
over the candidate's seed models) and the change of each against the
defaults (candidate c0 of the first NAME, which must be the defaults; the
searches share folds and seeds, so they compare pair by pair, and a candidate
that scores as the defaults everywhere is left out as their repetition). The last columns count the sets and fold kinds
where the candidate is better than the defaults, by RMSE and by MAE.
"""
import csv
import math
import os
import sys


def pooled(search, candidate, seeds):
    errors = []
    for fold in sorted(d for d in os.listdir(search) if d.startswith("fold")):
        runs = []
        for s in range(seeds):
            path = os.path.join(search, fold, "model%d" % (candidate * seeds + s), "logTP")
            with open(path) as f:
                runs.append([tuple(map(float, line.split()[:2])) for line in f if line.strip()])
        for rows in zip(*runs):
            # each seed's error, pooled over molecules and seeds
            errors.extend(p - t for p, t in rows)
    mae = sum(abs(e) for e in errors) / len(errors)
    rmse = math.sqrt(sum(e * e for e in errors) / len(errors))
    return mae, rmse


def seeds_of(search):
    with open(os.path.join(search, "request")) as f:
        for line in f:
            if line.startswith("seeds "):
                return int(line.split()[1])
    return 1


def main():
    work, names = sys.argv[1], sys.argv[2:]
    cells = sorted(d for d in os.listdir(work) if os.path.isdir(os.path.join(work, d)))
    scores = {}  # (cell, label) -> (mae, rmse)
    labels = []
    for name in names:
        for cell in cells:
            search = os.path.join(work, cell, "test", "cv." + name)
            if not os.path.exists(os.path.join(search, "results.csv")):
                continue
            seeds = seeds_of(search)
            with open(os.path.join(search, "results.csv")) as f:
                for row in sorted(csv.DictReader(f), key=lambda r: int(r["candidate"][1:])):
                    c = int(row["candidate"][1:])
                    keys = [k for k in row if k not in ("candidate", "runs", "finished", "rmse", "rmse_sd",
                                                        "ensemble_rmse")]
                    label = " ".join("%s %s" % (k, row[k]) for k in keys)
                    if label not in labels:
                        labels.append(label)
                    if row["finished"] == row["runs"]:
                        scores[(cell, label)] = pooled(search, c, seeds)
    cells = [c for c in cells if any(key[0] == c for key in scores)]
    base = labels[0]
    # A later search's candidate that scores as the defaults everywhere is the
    # defaults again (each space may list them first).
    labels = [base] + [l for l in labels[1:]
                       if any(scores.get((c, l)) != scores.get((c, base)) for c in cells if (c, l) in scores)]
    print("| candidate | " + " | ".join(cells) + " | better (RMSE, MAE) |")
    print("|---|" + "---|" * len(cells) + "---|")
    for label in labels:
        out, better_rmse, better_mae = [], 0, 0
        for cell in cells:
            s = scores.get((cell, label))
            b = scores.get((cell, base))
            if s is None:
                out.append("")
                continue
            text = "%.3f / %.3f" % s
            if label != base and b is not None:
                text += " (%+.3f)" % (s[1] - b[1])
                better_rmse += s[1] < b[1]
                better_mae += s[0] < b[0]
            out.append(text)
        print("| %s | %s | %s |" % (label, " | ".join(out), "" if label == base else "%d, %d" % (better_rmse, better_mae)))


if __name__ == "__main__":
    main()
