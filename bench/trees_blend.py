#!/usr/bin/env python3
"""How a classification model's network and trees head are best combined, from
the report/parts.csv of a `tarnel cv` experiment made with the head: pooled
AUROC, AUPRC and log loss of the network alone, the trees alone, the mean of
their probabilities and the probability of the mean of their log-odds.

  /usr/bin/python3 bench/trees_blend.py EXPERIMENT [EXPERIMENT ...]
"""
import csv
import math
import sys

from sklearn.metrics import average_precision_score, log_loss, roc_auc_score


def logit(p):
    p = min(max(p, 1e-7), 1 - 1e-7)
    return math.log(p) - math.log1p(-p)


def sigmoid(x):
    return 1 / (1 + math.exp(-x))


for experiment in sys.argv[1:]:
    with open(experiment + "/report/parts.csv") as f:
        rows = list(csv.DictReader(f))
    y = [int(float(r["measured"])) for r in rows]
    net = [float(r["network"]) for r in rows]
    trees = [float(r["trees"]) for r in rows]
    ways = {
        "network": net,
        "trees": trees,
        "mean probability": [(a + b) / 2 for a, b in zip(net, trees)],
        "mean log-odds": [sigmoid((logit(a) + logit(b)) / 2) for a, b in zip(net, trees)],
    }
    print(experiment, len(y), "molecules")
    for name, p in ways.items():
        print("  %-17s AUROC %.4f  AUPRC %.4f  log loss %.4f"
              % (name, roc_auc_score(y, p), average_precision_score(y, p), log_loss(y, p)))
