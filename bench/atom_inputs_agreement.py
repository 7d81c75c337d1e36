#!/usr/bin/python3
"""Agreement of the core's computed atom inputs with RDKit's on a data set
written by tarnelConvert (heavy atoms, RDKit's atom order).

Usage: atom_inputs_agreement.py DUMP CSV IDS [SMILES_COLUMN]
  DUMP: the output of atomFeaturesDump on the data set file;
  CSV, IDS: the converter's input and its .ids file (record, data row).
"""
import csv
import sys
from collections import Counter

from rdkit import Chem


def main():
    dump_path, csv_path, ids_path = sys.argv[1:4]
    column = sys.argv[4] if len(sys.argv) > 4 else "smiles"
    with open(csv_path, newline="") as f:
        smiles = [row[column] for row in csv.DictReader(f)]
    row_of = {}
    with open(ids_path) as f:
        for line in f:
            record, row = line.split()
            row_of[int(record)] = int(row)
    ours = {}
    with open(dump_path) as f:
        for line in f:
            m, a, degree, hydrogens, charge, ring, aromatic = map(int, line.split())
            ours.setdefault(m, []).append((degree, hydrogens, charge, ring, aromatic))
    names = ["neighbours", "hydrogens", "charge", "ring", "aromatic"]
    agree, atoms, molecules_all = Counter(), 0, Counter()
    examples = {n: [] for n in names}
    for m, features in sorted(ours.items()):
        mol = Chem.MolFromSmiles(smiles[row_of[m]].strip())
        if mol is None or mol.GetNumAtoms() != len(features):
            print(f"record {m}: atom counts differ, skipped")
            continue
        whole = Counter()
        for atom, mine in zip(mol.GetAtoms(), features):
            theirs = (atom.GetDegree(), atom.GetTotalNumHs(), atom.GetFormalCharge(),
                      int(atom.IsInRing()), int(atom.GetIsAromatic()))
            atoms += 1
            for name, x, y in zip(names, mine, theirs):
                if x == y:
                    agree[name] += 1
                else:
                    whole[name] += 1
                    if len(examples[name]) < 5:
                        examples[name].append(f"record {m} atom {atom.GetIdx()} ({atom.GetSymbol()}): "
                                              f"{x} here, {y} RDKit; {smiles[row_of[m]].strip()}")
        for name in names:
            if whole[name] == 0:
                molecules_all[name] += 1
    print(f"{atoms} atoms of {len(ours)} molecules")
    for name in names:
        print(f"{name:11s} atoms agreeing {100.0 * agree[name] / atoms:7.3f}%   "
              f"molecules wholly agreeing {100.0 * molecules_all[name] / len(ours):7.3f}%")
        for e in examples[name]:
            print("   ", e)


if __name__ == "__main__":
    main()
