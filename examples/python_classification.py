# %% [markdown]
# # tarnel from Python: binary labels and several assays in one model
#
# Run from the checkout, after `pip install --no-build-isolation .` (or with
# `PYTHONPATH=build/python` after a CMake build):
#
#     /usr/bin/python3 examples/python_classification.py [threads]
#
# Ames mutagenicity (one label) cross-validated with scikit-learn's AUROC,
# then Tox21's 12 assays (17 % of the labels missing) as one model.
# Fewer epochs than the defaults keep the example quick.

# %%
import os
import sys
import time

import numpy as np
import pandas as pd
from sklearn.metrics import roc_auc_score
from sklearn.model_selection import cross_val_score

import tarnel

here = os.path.dirname(os.path.abspath(__file__))
threads = int(sys.argv[1]) if len(sys.argv) > 1 else -1
quick = dict(n_models=3, n_epochs=30, eps_epoch=30, n_jobs=threads, standardize="largest-fragment")

# %% [markdown]
# ## Ames: one label, 5 folds, AUROC
# `y` may hold any two values; `classes_` keeps them, the second is class 1.
# Molecules the model cannot read are left out (`errors="ignore"`), with
# their reasons in `skipped_rows_`; a test molecule with an element no
# training molecule had gets NaN, which the scorer leaves out
# (`scoring="roc_auc"` does the same where every test molecule predicts).


# %%
def auroc(estimator, X, y):
    p = estimator.predict_proba(X)[:, 1]
    known = ~np.isnan(p)
    return roc_auc_score(np.asarray(y)[known] == estimator.classes_[1], p[known])


ames = pd.read_csv(os.path.join(here, "..", "data", "ames_train.csv"))
labels = np.where(ames["Y"] == 1, "mutagenic", "negative")
started = time.time()
model = tarnel.TarnelClassifier(**quick, errors="ignore", smiles_col="Drug")
scores = cross_val_score(model, ames, labels, cv=tarnel.CVFolds(5), scoring=auroc, error_score="raise")
print(f"Ames, {len(ames)} molecules: AUROC per fold {np.round(scores, 3)}, mean {scores.mean():.3f} "
      f"({time.time() - started:.0f} s)")

# %% [markdown]
# ## Tox21: 12 assays in one model, missing labels as NaN
# `predict_proba` gives each assay's probability of 1 (one column per assay).

# %%
tox = pd.read_csv(os.path.join(here, "..", "data", "tox21.csv"))
assays = [c for c in tox.columns if c != "smiles"]
folds = list(tarnel.CVFolds(5).split(tox))
train, test = folds[0]
started = time.time()
model = tarnel.TarnelClassifier(**quick, errors="ignore").fit(tox.iloc[train], tox[assays].iloc[train])
proba = model.predict_proba(tox.iloc[test])
print(f"Tox21, one 12-assay model on {len(train)} molecules ({time.time() - started:.0f} s); "
      f"AUROC on the {len(test)} others:")
for j, assay in enumerate(assays):
    y = tox[assay].iloc[test].to_numpy()
    known = ~np.isnan(y) & ~np.isnan(proba[:, j])
    print(f"  {assay:15s} {roc_auc_score(y[known], proba[known, j]):.3f}  ({known.sum()} labels)")
