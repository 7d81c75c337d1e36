#!/usr/bin/env python3
"""Gathers bench/descriptor_inputs_cv.sh's runs: per set and fold kind, each
candidate's inner-fold pooled RMSE and MAE (the mean over outer folds and
seeds), its change against `base` on the same outer folds and seeds, how many
of those runs it wins, and its mean seconds per run.

Usage: descriptor_inputs_table.py WORK_DIR
"""
import collections
import sys


def main():
    runs = collections.defaultdict(dict)  # (set, split) -> {(outer, seed, candidate): (rmse, mae, seconds)}
    for line in open(sys.argv[1] + "/runs.tsv"):
        f = line.rstrip("\n").split("\t")
        if len(f) < 9 or not f[6]:
            continue
        runs[(f[0], f[1])][(f[2], f[3], f[4])] = (float(f[6]), float(f[7]), float(f[8]))
    print("| set | split | candidate | runs | inner RMSE | change | MAE | change | wins | s/run |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for (name, split), table in runs.items():
        candidates = sorted({c for (_, _, c) in table}, key=lambda c: (c != "base", c))
        for c in candidates:
            pairs = [(v, table[(o, s, "base")]) for (o, s, k), v in table.items() if k == c and (o, s, "base") in table]
            if not pairs:
                continue
            n = len(pairs)
            rmse = sum(v[0] for v, _ in pairs) / n
            mae = sum(v[1] for v, _ in pairs) / n
            base_rmse = sum(b[0] for _, b in pairs) / n
            base_mae = sum(b[1] for _, b in pairs) / n
            wins = sum(1 for v, b in pairs if v[0] < b[0])
            seconds = sum(v[2] for v, _ in pairs) / n
            change = "" if c == "base" else f"{100 * (rmse / base_rmse - 1):+.1f} %"
            mae_change = "" if c == "base" else f"{100 * (mae / base_mae - 1):+.1f} %"
            won = "" if c == "base" else f"{wins}/{n}"
            print(f"| {name} | {split} | {c} | {n} | {rmse:.4f} | {change} | {mae:.4f} | {mae_change} | {won} | {seconds:.0f} |")


if __name__ == "__main__":
    main()
