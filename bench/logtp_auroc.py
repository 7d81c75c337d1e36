#!/usr/bin/env python3
"""Pooled test AUROC per target of a tarnelCV experiment of classification
models: reads every foldF/modelM/logTP (prediction, label per target, NA for a
missing label) and the model directory's `targets` file.

  bench/logtp_auroc.py test/T
"""
import glob
import os
import sys


def auroc(scores, labels):
    # Mann-Whitney, tied scores sharing their ranks.
    order = sorted(range(len(scores)), key=lambda i: scores[i])
    rank_sum, positives, i = 0.0, 0, 0
    while i < len(order):
        j = i
        while j < len(order) and scores[order[j]] == scores[order[i]]:
            j += 1
        rank = (i + 1 + j) / 2.0
        for k in range(i, j):
            if labels[order[k]] == 1:
                positives += 1
                rank_sum += rank
        i = j
    negatives = len(scores) - positives
    if positives == 0 or negatives == 0:
        return float("nan")
    return (rank_sum - positives * (positives + 1) / 2.0) / (positives * negatives)


def main(experiment):
    runs = sorted(glob.glob(os.path.join(experiment, "fold*", "model*", "logTP")))
    if not runs:
        sys.exit("no logTP under " + experiment)
    names_file = os.path.join(os.path.dirname(runs[0]), "targets")
    names = open(names_file).read().split() if os.path.exists(names_file) else None
    models = {}
    for path in runs:
        model = os.path.basename(os.path.dirname(path))
        rows = [line.rstrip("\n").split("\t") for line in open(path) if line.strip()]
        models.setdefault(model, []).extend(rows)
    for model, rows in sorted(models.items()):
        targets = len(rows[0]) // 2
        names = names or ["target%d" % (k + 1) for k in range(targets)]
        values = []
        for k in range(targets):
            pairs = [(float(r[2 * k]), float(r[2 * k + 1])) for r in rows if r[2 * k + 1] != "NA"]
            values.append(auroc([p for p, _ in pairs], [t for _, t in pairs]))
            print("%s\t%s\t%d\t%.4f" % (model, names[k], len(pairs), values[-1]))
        print("%s\tmean\t\t%.4f" % (model, sum(values) / len(values)))


if __name__ == "__main__":
    main(sys.argv[1])
