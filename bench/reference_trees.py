#!/usr/bin/python3
"""The plain recipe many public baselines use, on exactly the folds of a tarnel cross-validation:
RDKit's full list of 2D descriptors (Descriptors._descList) and Morgan count fingerprints
(radius 2, 2048 slots) into an XGBRegressor.

For each test fold of the experiment (a `tarnel cv` directory, read by cv_experiment.py) the
regressor is fitted on the fold's training molecules (its train and validation lists: what the
fold's tarnel models learnt from) and predicts the fold's test molecules. It prints, per setting,
the pooled MAE and RMSE, and beside them tarnel's on the same molecules: the model
(report/predictions.csv) and its trees head alone (report/parts.csv, when the model has one).

Settings (--settings, a comma list):
  default  XGBRegressor() as it comes (100 trees, rate 0.3, depth 6)
  common   1000 trees, rate 0.05, depth 6, subsample 0.8, colsample_bytree 0.8, hist
  head     the settings of tarnel's trees head: rate 0.05, depth 6, subsample 0.8, colsample 0.5,
           hist, up to 2000 rounds stopped 100 rounds after the best RMSE on a random tenth
           of the training molecules
  head8    the same with colsample 0.8
  refit    head, then trained again on all the training molecules for the rounds it kept

Features (--features, a +-joined list of blocks):
  desc     Descriptors._descList, all of it        own      tarnel's descriptors (121)
  wider    tarnel's treesFeatures 1 additions (98)  estate   the EState indices and EState bins
  rest     _descList's descriptors tarnel has not   mc2048, mc1024  hashed Morgan counts
  mb2048   Morgan bits

--inner K scores on inner folds instead, for choosing settings without touching the reported
folds: in outer fold f's training molecules, K folds (--inner-split random, or scaffold: groups
of one Bemis-Murcko scaffold, largest first into the emptiest fold) are made and the
(f mod K)-th is held out; the regressor trains on the rest. Scores pool the K outer folds' held-
out molecules. tarnel's figures are not printed then.

Usage:
  bench/reference_trees.py DIR [--test cv] [--settings default,common] [--features desc+mc2048]
      [--inner K --inner-split random|scaffold] [--cache FILE.npz] [--jobs N] [--name NAME]
      [--predictions OUT.csv]
"""
import csv
import os
import sys
import time

import numpy as np

# Debian's RDKit 2022.09 still spells numpy.float in Ipc's characteristic polynomial.
if not hasattr(np, "float"):
    np.float = float

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, Descriptors, rdFingerprintGenerator, rdMolDescriptors
from rdkit.Chem.EState import EState, EState_VSA
from rdkit.Chem.Scaffolds import MurckoScaffold

from cv_experiment import dataset_path, experiment_parser, fold_lists, read_labels, read_smiles, test_folds

import xgboost

SETTINGS = {
    "default": {},
    "common": {"n_estimators": 1000, "learning_rate": 0.05, "max_depth": 6, "subsample": 0.8,
               "colsample_bytree": 0.8, "tree_method": "hist"},
    "head": {"n_estimators": 2000, "learning_rate": 0.05, "max_depth": 6, "subsample": 0.8,
             "colsample_bytree": 0.5, "tree_method": "hist", "early_stopping_rounds": 100},
}
SETTINGS["head8"] = dict(SETTINGS["head"], colsample_bytree=0.8)
SETTINGS["refit"] = dict(SETTINGS["head"], refit=True)


def own_descriptors(mol):
    """tarnel's descriptors: RDKit's registered properties, the MQN counts and the VSA bins."""
    v = list(rdMolDescriptors.Properties().ComputeProperties(mol))
    v += rdMolDescriptors.MQNs_(mol)
    v += rdMolDescriptors.SlogP_VSA_(mol) + rdMolDescriptors.SMR_VSA_(mol) + rdMolDescriptors.PEOE_VSA_(mol)
    return v


def wider_descriptors(mol):
    """tarnel's treesFeatures 1 additions: BCUT2D, the Gasteiger charge extremes, the fr_ counts."""
    try:
        v = list(rdMolDescriptors.BCUT2D(mol))
    except (ValueError, RuntimeError):
        v = [np.nan] * 8
    v += [Descriptors.MaxPartialCharge(mol), Descriptors.MinPartialCharge(mol),
          Descriptors.MaxAbsPartialCharge(mol), Descriptors.MinAbsPartialCharge(mol)]
    v += [f(mol) for n, f in Descriptors._descList if n.startswith("fr_")]
    return v


def estate_descriptors(mol):
    """The EState indices' extremes and the two EState binnings (EState_VSA, VSA_EState)."""
    e = EState.EStateIndices(mol)
    v = [max(e), min(e), max(abs(x) for x in e), min(abs(x) for x in e)] if len(e) else [np.nan] * 4
    return v + list(EState_VSA.EState_VSA_(mol)) + list(EState_VSA.VSA_EState_(mol))


OWN_NAMES = {"MolWt", "ExactMolWt", "MaxPartialCharge", "MinPartialCharge", "MaxAbsPartialCharge",
             "MinAbsPartialCharge", "Chi0n", "Chi0v", "Chi1n", "Chi1v", "Chi2n", "Chi2v", "Chi3n", "Chi3v",
             "Chi4n", "Chi4v", "HallKierAlpha", "Kappa1", "Kappa2", "Kappa3", "LabuteASA", "TPSA",
             "FractionCSP3", "HeavyAtomCount", "NumAliphaticHeterocycles", "NumAliphaticRings",
             "NumAromaticHeterocycles", "NumAromaticRings", "NumHAcceptors", "NumHDonors", "NumHeteroatoms",
             "NumRotatableBonds", "NumSaturatedHeterocycles", "NumSaturatedRings", "RingCount", "MolLogP",
             "MolMR"}


def rest_descriptors(mol):
    """_descList's descriptors that tarnel's wider set has no value for, EState ones aside."""
    return [value(f, mol) for n, f in Descriptors._descList
            if n not in OWN_NAMES and not n.startswith(("fr_", "BCUT2D", "PEOE_VSA", "SMR_VSA", "SlogP_VSA",
                                                          "EState_VSA", "VSA_EState")) and "EStateIndex" not in n]


def value(descriptor, mol):
    """One descriptor of a molecule, NaN where RDKit fails on it (as tarnel's features have it)."""
    try:
        return descriptor(mol)
    except (ValueError, RuntimeError, ZeroDivisionError, OverflowError):
        return np.nan


def block_values(name, mols):
    """One feature block for every molecule; NaN where a molecule or a value is missing."""
    count_generator = rdFingerprintGenerator.GetMorganGenerator(radius=2, fpSize=2048)
    makers = {
        "desc": lambda m: [value(f, m) for _, f in Descriptors._descList],
        "own": own_descriptors,
        "wider": wider_descriptors,
        "estate": estate_descriptors,
        "rest": rest_descriptors,
        "mc2048": lambda m: count_generator.GetCountFingerprintAsNumPy(m),
        # tarnel's own hashing (RDKit's hashed Morgan fingerprint) into 1024 slots
        "mc1024": lambda m: hashed_counts(m, 1024),
        "mb2048": lambda m: count_generator.GetFingerprintAsNumPy(m),
    }
    if name not in makers:
        sys.exit(f"reference_trees: no feature block {name} (one of {', '.join(makers)})")
    rows, width = [], None
    for m in mols:
        if m is None:
            rows.append(None)
            continue
        try:
            row = np.asarray(makers[name](m), dtype=np.float64)
        except (ValueError, RuntimeError, ZeroDivisionError):
            row = None
        rows.append(row)
        if row is not None:
            width = len(row)
    out = np.full((len(mols), width), np.nan, dtype=np.float32)
    for i, row in enumerate(rows):
        if row is not None:
            with np.errstate(over="ignore"):
                out[i] = row.astype(np.float32)
    out[~np.isfinite(out)] = np.nan
    return out


def hashed_counts(mol, size):
    out = np.zeros(size)
    for slot, count in AllChem.GetHashedMorganFingerprint(mol, 2, nBits=size).GetNonzeroElements().items():
        out[slot % size] += count
    return out


def features(blocks, smiles, cache):
    stored = dict(np.load(cache)) if cache and os.path.exists(cache) else {}
    mols = None
    for b in blocks:
        if b not in stored:
            if mols is None:
                RDLogger.DisableLog("rdApp.*")
                mols = [Chem.MolFromSmiles(s) for s in smiles]
            stored[b] = block_values(b, mols)
            if cache:
                np.savez(cache, **stored)
    return np.hstack([stored[b] for b in blocks])


def scaffold_folds(smiles, k):
    """K folds of whole Bemis-Murcko scaffold groups, largest group first into the emptiest fold."""
    groups = {}
    for i, s in enumerate(smiles):
        mol = Chem.MolFromSmiles(s)
        key = MurckoScaffold.MurckoScaffoldSmiles(mol=mol) if mol is not None else ""
        groups.setdefault(key, []).append(i)
    folds = [[] for _ in range(k)]
    for members in sorted(groups.values(), key=lambda g: (-len(g), g[0])):
        min(folds, key=len).extend(members)
    return folds


def inner_lists(train, smiles, fold, k, split):
    """Outer fold `fold`'s training molecules split into an inner training part and a held-out part."""
    if split == "scaffold":
        parts = scaffold_folds([smiles[i] for i in train], k)
    else:
        order = np.random.RandomState(20240611 + fold).permutation(len(train))
        parts = [list(order[j::k]) for j in range(k)]
    held = set(parts[fold % k])
    return ([train[j] for j in range(len(train)) if j not in held],
            [train[j] for j in sorted(held)])


def fit_predict(setting, x, y, train, test, jobs, seed):
    params = dict(SETTINGS[setting], random_state=seed, n_jobs=jobs)
    refit = params.pop("refit", False)
    model = xgboost.XGBRegressor(**params)
    if "early_stopping_rounds" in params:
        order = np.random.RandomState(seed).permutation(len(train))
        stop = [train[i] for i in order[:max(1, len(train) // 10)]]
        fit = [train[i] for i in order[max(1, len(train) // 10):]]
        model.fit(x[fit], y[fit], eval_set=[(x[stop], y[stop])], verbose=False)
        if refit:
            params.pop("early_stopping_rounds")
            params["n_estimators"] = model.best_iteration + 1
            model = xgboost.XGBRegressor(**params)
            model.fit(x[train], y[train])
    else:
        model.fit(x[train], y[train])
    return model.predict(x[test])


def scores(measured, predicted):
    err = predicted - measured
    return float(np.mean(np.abs(err))), float(np.sqrt(np.mean(err ** 2)))


def tarnel_columns(experiment):
    """tarnel's predictions per molecule index: the model's, and its trees head's when it has one."""
    out = {}
    with open(os.path.join(experiment, "report", "predictions.csv"), newline="") as f:
        out["tarnel"] = {int(r["index"]): float(r["predicted"]) for r in csv.DictReader(f) if r["predicted"]}
    parts = os.path.join(experiment, "report", "parts.csv")
    if os.path.exists(parts):
        with open(parts, newline="") as f:
            rows = list(csv.DictReader(f))
        out["tarnel trees"] = {int(r["index"]): float(r["trees"]) for r in rows}
        out["tarnel networks"] = {int(r["index"]): float(r["network"]) for r in rows}
    return out


def main():
    p = experiment_parser(__doc__)
    p.add_argument("--settings", default="default,common")
    p.add_argument("--features", default="desc+mc2048")
    p.add_argument("--inner", type=int, default=0)
    p.add_argument("--inner-split", choices=["random", "scaffold"], default="random")
    p.add_argument("--cache")
    p.add_argument("--jobs", type=int, default=2)
    p.add_argument("--seed", type=int, default=0)
    p.add_argument("--name", default="")
    p.add_argument("--predictions")
    args = p.parse_args()

    experiment = args.experiment
    names, labels = read_labels(args.labels or dataset_path(experiment))
    if len(names) != 1:
        sys.exit("reference_trees: one regression target expected")
    y = labels[:, 0]
    smiles = read_smiles(experiment)
    if len(smiles) != len(y):
        sys.exit(f"reference_trees: {len(smiles)} SMILES for {len(y)} molecules")
    x = features(args.features.split("+"), smiles, args.cache)

    start = time.time()
    folds = []
    for f in test_folds(experiment, args.test):
        train, test = fold_lists(experiment, f, args.test)
        if args.inner:
            train, test = inner_lists(train, smiles, f, args.inner, args.inner_split)
        train = [i for i in train if not np.isnan(y[i])]
        test = [i for i in test if not np.isnan(y[i])]
        folds.append((train, test))
    tested = sorted(i for _, test in folds for i in test)

    predictions = {}
    lines = []
    for setting in args.settings.split(","):
        if setting not in SETTINGS:
            sys.exit(f"reference_trees: no setting {setting} (one of {', '.join(SETTINGS)})")
        t0 = time.time()
        predicted = np.full(len(y), np.nan)
        for train, test in folds:
            predicted[test] = fit_predict(setting, x, y, train, test, args.jobs, args.seed)
        predictions[setting] = predicted
        mae, rmse = scores(y[tested], predicted[tested])
        lines.append((f"{setting} {args.features}", len(tested), mae, rmse, time.time() - t0))
    if not args.inner:
        for part, by_index in tarnel_columns(experiment).items():
            keep = [i for i in tested if i in by_index]
            mae, rmse = scores(y[keep], np.array([by_index[i] for i in keep]))
            lines.append((part, len(keep), mae, rmse, float("nan")))
    kind = f"inner {args.inner} {args.inner_split}" if args.inner else "test folds"
    for what, n, mae, rmse, seconds in lines:
        print(f"{args.name:<18} {kind:<18} {what:<28} {n:>6} MAE {mae:.3f} RMSE {rmse:.3f} {seconds:6.0f} s")
    if args.predictions:
        with open(args.predictions, "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["index", "measured"] + list(predictions))
            for i in tested:
                w.writerow([i, repr(float(y[i]))] + [repr(float(predictions[s][i])) for s in predictions])
    print(f"reference_trees: {len(folds)} folds in {time.time() - start:.0f} s", file=sys.stderr)


if __name__ == "__main__":
    main()
