# %% [markdown]
# # tarnel from Python: ESOL solubility in a few lines
#
# Run from the checkout, after `pip install --no-build-isolation .` (or with
# `PYTHONPATH=build/python` after a CMake build):
#
#     /usr/bin/python3 examples/python_quickstart.py
#
# The cells below train a model on ESOL's SMILES, predict new molecules with
# their spread over seeds, cross-validate it with scikit-learn, and save it as
# a model directory that `tarnel predict` reads.

# %%
import os
import tempfile

import numpy as np
import pandas as pd
from rdkit import Chem
from sklearn.model_selection import KFold, cross_val_score

import tarnel

here = os.path.dirname(os.path.abspath(__file__))
esol = pd.read_csv(os.path.join(here, "..", "data", "esol.csv"))
target = "measured log solubility in mols per litre"
print(len(esol), "molecules")

# %% [markdown]
# ## Train on the SMILES column
# `X` is a DataFrame (its `smiles` column is read) or any sequence of SMILES
# strings or RDKit molecules. The defaults are those of `tarnel train`; fewer
# epochs here keep the example quick.

# %%
train = esol.sample(frac=0.8, random_state=0)
test = esol.drop(train.index)
model = tarnel.TarnelRegressor(n_epochs=60, eps_epoch=60, n_jobs=-1)
model.fit(train, train[target])
print("test r2:", round(model.score(test, test[target]), 3))

# %% [markdown]
# ## Predict new molecules, with the spread over the seed models

# %%
new = ["CCO", "c1ccccc1O", Chem.MolFromSmiles("CC(=O)Nc1ccc(O)cc1"), "not a molecule"]
model.set_params(errors="ignore")  # NaN for the unusable one instead of a ValueError
mean, spread = model.predict(new, return_std=True)
for molecule, m, s in zip(new, mean, spread):
    name = molecule if isinstance(molecule, str) else Chem.MolToSmiles(molecule)
    print(f"{name:24s} {m:7.3f} +- {s:.3f}")

# %% [markdown]
# ## Cross-validation with scikit-learn
# The estimator clones, pickles and fits inside `cross_val_score`,
# `GridSearchCV` and pipelines like any other.

# %%
scores = cross_val_score(tarnel.TarnelRegressor(n_models=2, n_epochs=30, eps_epoch=30, n_jobs=-1),
                         esol, esol[target], cv=KFold(3, shuffle=True, random_state=0),
                         scoring="neg_root_mean_squared_error")
print("3-fold RMSE:", np.round(-scores, 3))

# %% [markdown]
# ## Save for the command line, load it back

# %%
directory = os.path.join(tempfile.mkdtemp(), "esol.model")
model.save(directory)  # `tarnel predict esol.model new.csv -o out.csv` reads this
again = tarnel.load(directory)
assert np.array_equal(again.predict(test), model.predict(test))
print("saved to", directory)
