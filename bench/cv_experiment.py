"""Reading a tarnel cross-validation for scripts that fit other models on exactly its folds.

The experiment is a `tarnel cv` directory (test/cv/foldF/{train,validation,test}, the molecules'
SMILES in data/NAME.molecules.csv, labels in data/NAME.dat) or a tarnelCV one (its SMILES from the
input CSV through the converter's row map). Molecules are the experiment's converted ones, by
index, in data set order.
"""
import argparse
import csv
import glob
import os
import sys

import numpy as np


def read_list(path):
    """The molecule indices of a fold list (its count first)."""
    with open(path) as f:
        words = f.read().split()
    return [int(w) for w in words[1:1 + int(words[0])]]


def read_labels(path):
    """Target names and labels [molecule][target] (NaN missing) of a data set file."""
    with open(path) as f:
        lines = f.read().split("\n")
    first = lines[0].split()
    names = first[2:2 + int(first[1])] if first and first[0] == "targets" else ["value"]
    labels = []
    after_end = False
    for line in lines:
        if line.startswith("M  END"):
            after_end = True
            continue
        if after_end and line.strip():
            words = line.split()
            labels.append([np.nan if w == "NA" else float(w) for w in words[1:1 + len(names)]])
            after_end = False
    return names, np.array(labels, dtype=float)


def dataset_path(experiment):
    found = glob.glob(os.path.join(experiment, "data", "*.dat"))
    if len(found) != 1:
        sys.exit(f"expected one data/*.dat in {experiment} (or give --labels)")
    return found[0]


def read_smiles(experiment, csv_path=None, smiles_col="smiles", row_map=None):
    """Each molecule's SMILES: from data/*.molecules.csv, or from CSV rows through a row map."""
    if csv_path:
        with open(csv_path, newline="") as f:
            rows = [r[smiles_col] for r in csv.DictReader(f)]
        with open(row_map) as f:
            return [rows[int(line.split("\t")[1])] for line in f if line.strip()]
    side = glob.glob(os.path.join(experiment, "data", "*.molecules.csv"))
    if len(side) != 1:
        sys.exit(f"expected one data/*.molecules.csv in {experiment} (or give --csv and --row-map)")
    with open(side[0], newline="") as f:
        return [r["smiles"] for r in csv.DictReader(f)]


def test_folds(experiment, test="cv"):
    """The experiment's test fold numbers, in order."""
    test_dir = os.path.join(experiment, "test", test)
    return sorted(int(d[len("fold"):]) for d in os.listdir(test_dir) if d.startswith("fold"))


def fold_lists(experiment, fold, test="cv"):
    """(training, test) molecules of a fold: training is its train and validation lists, what
    the fold's tarnel models learnt from."""
    d = os.path.join(experiment, "test", test, f"fold{fold}")
    train = read_list(os.path.join(d, "train")) + read_list(os.path.join(d, "validation"))
    return train, read_list(os.path.join(d, "test"))


def experiment_parser(description):
    """A command line that starts with the experiment directory, its test name and a labels file."""
    p = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("experiment")
    p.add_argument("--test", default="cv")
    p.add_argument("--labels", help="a data set file of the same molecules in the same order (default: the experiment's)")
    return p
