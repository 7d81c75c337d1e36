"""TarnelRegressor: the model as a scikit-learn estimator."""

import numbers
import os
from collections import namedtuple

import numpy as np
from sklearn.base import BaseEstimator, RegressorMixin
from sklearn.utils.validation import check_is_fitted

from . import _inputs, _modeldir
from . import _tarnel

# Model options: estimator parameter -> options-file key. The defaults are
# the command line's (`tarnel train`).
OPTION_KEYS = {
    "onn_hidden_units": "ONN_HIDDEN_UNITS",
    "mnn_hidden_units": "MNN_HIDDEN_UNITS",
    "mnn_outputs_number": "MNN_OUTPUTS_NUMBER",
    "seed": "seed",
    "epsilon": "epsilon",
    "epsilon_min": "epsilonMin",
    "eps_epoch": "epsEpoch",
    "n_epochs": "nEpochs",
    "batch_blocks": "batchBlocks",
    "properties": "properties",
    "child_sums": "childSums",
    "atom_inputs": "atomInputs",
    "parent_bond": "parentBond",
    "adam": "adam",
    "linear_output": "linearOutput",
}


Explanation = namedtuple("Explanation", "prediction baseline logp atoms spread")
Explanation.__doc__ = "A prediction split over the molecule's atoms, in target units."


def estimator_params(manifest):
    """The estimator parameters a model directory's manifest records."""
    options = manifest["options"]
    params = {name: options[key] for name, key in OPTION_KEYS.items()}
    params.update(n_models=len(manifest["seeds"]), validation=manifest["validation_share"],
                  split_seed=manifest["split_seed"], explicit_h=manifest["explicit_h"],
                  aromatic=manifest["aromatic"], standardize=manifest["standardize"],
                  logp=manifest["logp_source"] or "crippen", smiles_col=manifest["smiles_column"])
    return params


_INT_RANGE = (-2**31, 2**31 - 1)  # the library's int


def _whole(name, value, low, high):
    # The library takes fixed-width integers: refuse here what would not fit,
    # with the parameter's name, rather than let the binding's type check speak.
    if isinstance(value, numbers.Integral):
        number = int(value)
    else:
        try:
            real = float(value)
        except (TypeError, ValueError):
            raise ValueError(f"{name} must be a whole number, not {value!r}") from None
        if not real.is_integer():
            raise ValueError(f"{name} must be a whole number, not {value!r}")
        number = int(real)
    if not low <= number <= high:
        raise ValueError(f"{name} must lie between {low} and {high}, not {value!r}")
    return number


def _real(name, value):
    try:
        return float(value)
    except (TypeError, ValueError):
        raise ValueError(f"{name} must be a number, not {value!r}") from None


def _jobs(n_jobs):
    # scikit-learn's convention: None is one thread, -1 every core, -2 all but one.
    if n_jobs is None:
        return 1
    n_jobs = _whole("n_jobs", n_jobs, *_INT_RANGE)
    if n_jobs == 0:
        raise ValueError("n_jobs must not be 0")
    if n_jobs < 0:
        return max(1, len(os.sched_getaffinity(0)) + 1 + n_jobs)
    return n_jobs


class TarnelRegressor(RegressorMixin, BaseEstimator):
    """Recursive graph network regressor over molecules.

    X is a sequence of SMILES strings or RDKit Mol objects, or a pandas
    DataFrame whose `smiles_col` column holds them. `logp` is "crippen" (the
    Crippen logP RDKit computes from the structure) or the name of a column of
    the DataFrame X. `fit` trains `n_models` seeds (seed, seed + 1, ...) on the
    rows, keeping a `validation` share for choosing each seed's kept epochs,
    exactly as `tarnel train` does on the same rows; predictions are the mean
    over the seeds. `errors="raise"` refuses a molecule that cannot be used
    with a ValueError naming its position; `errors="ignore"` leaves it out of
    training and predicts NaN for it: after `fit`, `skipped_rows_` lists the
    rows left out of training as (position, reason) pairs, and
    `predict(X, return_status=True)` gives each row's "ok" or reason.

    The model options and their defaults are `tarnel train`'s (the options
    file's keys in snake case); child_sums, atom_inputs, parent_bond, adam and
    linear_output switch the model's extensions on (1) or off (0).
    """

    def __init__(self, onn_hidden_units=15, mnn_hidden_units=15, mnn_outputs_number=20, seed=1,
                 epsilon=0.0033, epsilon_min=0.0007, eps_epoch=150, n_epochs=150, batch_blocks=10,
                 properties=1, child_sums=1, atom_inputs=1, parent_bond=0, adam=1, linear_output=1,
                 n_models=5, validation=0.1, split_seed=1, explicit_h=False, aromatic=False,
                 standardize="none", logp="crippen", smiles_col="smiles", n_jobs=None, errors="raise"):
        self.onn_hidden_units = onn_hidden_units
        self.mnn_hidden_units = mnn_hidden_units
        self.mnn_outputs_number = mnn_outputs_number
        self.seed = seed
        self.epsilon = epsilon
        self.epsilon_min = epsilon_min
        self.eps_epoch = eps_epoch
        self.n_epochs = n_epochs
        self.batch_blocks = batch_blocks
        self.properties = properties
        self.child_sums = child_sums
        self.atom_inputs = atom_inputs
        self.parent_bond = parent_bond
        self.adam = adam
        self.linear_output = linear_output
        self.n_models = n_models
        self.validation = validation
        self.split_seed = split_seed
        self.explicit_h = explicit_h
        self.aromatic = aromatic
        self.standardize = standardize
        self.logp = logp
        self.smiles_col = smiles_col
        self.n_jobs = n_jobs
        self.errors = errors

    # -- training -----------------------------------------------------------

    def fit(self, X, y):
        """Trains on the molecules X with the targets y."""
        self._check_errors_param()
        options = self._model_options()
        n_models = _whole("n_models", self.n_models, 1, _INT_RANGE[1])
        validation = _real("validation", self.validation)
        if not 0 < validation < 1:
            raise ValueError(f"validation must lie strictly between 0 and 1, not {self.validation!r}")
        split_seed = _whole("split_seed", self.split_seed, 0, 2**64 - 1)
        settings = _tarnel.ConvertSettings(explicit_h=bool(self.explicit_h), aromatic=bool(self.aromatic),
                                           standardize=str(self.standardize))
        texts, blocks, reasons = _inputs.molecule_texts(X, self.smiles_col)
        logp = _inputs.logp_values(X, self.logp)
        y = np.asarray(y, dtype=np.float64)
        if y.ndim == 2 and y.shape[1] == 1:
            y = y[:, 0]
        if y.ndim != 1 or len(y) != len(texts):
            raise ValueError(f"y must hold one target per molecule: {len(texts)} molecules, y of shape {y.shape}")
        table, statuses = _tarnel.training_table(texts, blocks, y.tolist(),
                                                 [] if logp is None else logp.tolist(), settings)
        skipped = [(i, s) for i, s in enumerate(_inputs.row_statuses(reasons, statuses)) if s != "ok"]
        if skipped and self.errors == "raise":
            raise ValueError(f"molecule {skipped[0][0]}: {skipped[0][1]}")
        if table.molecules == 0:
            raise ValueError(f"none of the {len(texts)} molecules of X can be used for training")
        scratch = _modeldir.ScratchDirectory()
        path = os.path.join(scratch.path, "model")
        manifest = _tarnel.train(table, path, options, n_models, validation, split_seed, _jobs(self.n_jobs),
                                 settings, "" if logp is None else self.logp, str(self.smiles_col),
                                 "python: tarnel." + " ".join(repr(self).split()) + ".fit")
        model = _tarnel.Model(path)
        self.model_files_ = model.files
        self.manifest_ = manifest
        self.skipped_rows_ = skipped
        self._attach(model, scratch)
        return self

    def _model_options(self):
        options = _tarnel.ModelOptions()
        for name, key in OPTION_KEYS.items():
            value = getattr(self, name)
            if type(getattr(options, key)) is int:
                setattr(options, key, _whole(name, value, *_INT_RANGE))
            else:
                setattr(options, key, _real(name, value))
        options.check()
        return options

    def _check_errors_param(self):
        if self.errors not in ("raise", "ignore"):
            raise ValueError(f"errors must be 'raise' or 'ignore', not {self.errors!r}")

    # -- prediction ---------------------------------------------------------

    def predict(self, X, return_std=False, return_status=False):
        """Mean prediction over the seeds for each molecule of X; with
        return_std, also the sample standard deviation over the seeds (NaN
        with a single seed); with return_status, also per molecule "ok" or
        why it has no prediction (with errors="ignore" its prediction is NaN).
        The arrays come in that order: mean[, std][, status]."""
        self._check_errors_param()
        model = self._model()
        texts, blocks, reasons = _inputs.molecule_texts(X, self.smiles_col)
        logp = _inputs.logp_values(X, self.logp) if self.manifest_["logp_source"] else None
        mean, std, statuses, _ = model.predict(texts, blocks, [] if logp is None else logp.tolist(),
                                               _jobs(self.n_jobs))
        statuses = _inputs.row_statuses(reasons, statuses)
        for i, status in enumerate(statuses):
            if status != "ok" and self.errors == "raise":
                raise ValueError(f"molecule {i}: {status}")
        result = (mean,) + ((std,) if return_std else ()) + ((statuses,) if return_status else ())
        return result if len(result) > 1 else mean

    def explain(self, molecule, logp=None):
        """Per-atom contributions to the prediction of one molecule (a SMILES
        or an RDKit Mol), averaged over the seed models: an Explanation whose
        `atoms` holds one value per atom of the converted molecule, in its
        atom order, and prediction = baseline + logp + sum(atoms) (up to the
        integration's small gap). `logp` is the molecule's logP for a model
        that read it from a column."""
        model = self._model()
        if not hasattr(model, "explain"):
            raise NotImplementedError("this build of tarnel has no explainer (RDKit's drawing library and cairo)")
        texts, blocks, reasons = _inputs.molecule_texts([molecule], self.smiles_col)
        if self.manifest_["logp_source"] and logp is None:
            raise ValueError(f"the model takes logP from the column {self.manifest_['logp_source']!r}: "
                             "give the molecule's logp")
        result = model.explain(texts, blocks, [] if logp is None else [float(logp)])[0]
        if isinstance(result, str):
            raise ValueError(f"molecule 0: {reasons[0] or result}")
        return Explanation(**result)

    # -- the model directory ------------------------------------------------

    def save(self, path):
        """Writes the trained model directory to path (a new directory), where
        `tarnel predict` and `tarnel.load` read it."""
        check_is_fitted(self, "model_files_")
        _modeldir.write_tree(self.model_files_, os.fspath(path))

    def _model(self):
        check_is_fitted(self, "model_files_")
        if self.manifest_["logp_source"] and self.logp != self.manifest_["logp_source"]:
            raise ValueError(f"the model takes logP from the column {self.manifest_['logp_source']!r}; "
                             f"logp is {self.logp!r}")
        if getattr(self, "_loaded", None) is None:
            scratch = _modeldir.ScratchDirectory()
            path = os.path.join(scratch.path, "model")
            _modeldir.write_tree(self.model_files_, path)
            self._attach(_tarnel.Model(path), scratch)
        return self._loaded

    def _attach(self, model, scratch):
        self._loaded = model
        self._scratch = scratch  # the directory lives as long as the model that reads it

    def __getstate__(self):
        # The weights travel as the model directory's bytes; the loaded model
        # is rebuilt from them on first use.
        state = super().__getstate__()
        state.pop("_loaded", None)
        state.pop("_scratch", None)
        return state

    def _more_tags(self):
        return {"X_types": ["string"], "requires_y": True}
