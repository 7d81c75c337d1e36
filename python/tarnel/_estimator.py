"""What the regressor and the classifier share: parameters, training through
the library, prediction per target, intervals, the domain, explanations, the
model directory and pickling."""

import os
from collections import namedtuple

import numpy as np
from sklearn.base import BaseEstimator
from sklearn.utils.validation import check_is_fitted

from . import _inputs, _modeldir, _targets
from . import _tarnel

from ._options import (FRONT_DOOR_DEFAULTS, OPTION_KEYS, OPTIONS, boolean, front_door_value, make_init, option_value,
                       options_doc, real, seeds, suggestion, whole)


Explanation = namedtuple("Explanation", "prediction baseline logp atoms spread")
Explanation.__doc__ = "A prediction split over the molecule's atoms, in target units (the logit for a label)."
Domain = namedtuple("Domain", "similarity distance inside")
Domain.__doc__ = "Per molecule: similarity to the training molecules, descriptor distance, in the domain."

# scikit-learn's estimator checks that do not apply when X is molecules, and why.
NOT_FOR_MOLECULES = {
    "check_complex_data": "X is molecules: there are no complex numbers to refuse",
    "check_dtype_object": "X is molecules: an object array of SMILES is the ordinary input",
    "check_estimators_empty_data_messages": "X is molecules: an empty X is refused, but there is no feature count "
                                            "to be zero",
    "check_estimators_nan_inf": "X is molecules: a missing molecule (None, NaN) gets the reason 'no molecule'",
    "check_estimator_sparse_data": "X is molecules: there is no sparse matrix of them",
    "check_fit2d_predict1d": "X is molecules, one per row: a 1-D X is the ordinary input (a number in it is refused "
                             "as not a molecule, with its position)",
    "check_n_features_in": "X is molecules: no feature count to record",
}

_INT_RANGE = (-2**31, 2**31 - 1)  # the library's int


def estimator_params(manifest, classification=False):
    """The estimator parameters a model directory's manifest records (None
    for an option at the value `tarnel train` chooses for its targets)."""
    options = manifest["options"]
    params = {name: options[key] for name, key in OPTION_KEYS.items()}
    chosen = [name for name in FRONT_DOOR_DEFAULTS if params[name] == front_door_value(name, classification, params)]
    for name in chosen:
        params[name] = None
    params.update(n_models=len(manifest["seeds"]), validation=manifest["validation_share"],
                  split_seed=manifest["split_seed"], explicit_h=manifest["explicit_h"],
                  aromatic=manifest["aromatic"], standardize=manifest["standardize"],
                  logp=manifest["logp_source"] or "crippen", smiles_col=manifest["smiles_column"])
    return params


def _jobs(n_jobs):
    # scikit-learn's convention: None is one thread, -1 every core, -2 all but one.
    if n_jobs is None:
        return 1
    n_jobs = whole("n_jobs", n_jobs, *_INT_RANGE)
    if n_jobs == 0:
        raise ValueError("n_jobs must not be 0")
    if n_jobs < 0:
        return max(1, len(os.sched_getaffinity(0)) + 1 + n_jobs)
    return n_jobs


class TarnelEstimator(BaseEstimator):
    """The estimators' common part; see TarnelRegressor and TarnelClassifier."""

    def set_params(self, **params):
        for name in params:
            if name not in self.get_params(deep=False):
                raise ValueError(f"{type(self).__name__} has no parameter {name!r}"
                                 f"{suggestion(name, self.get_params(deep=False))}")
        return super().set_params(**params)

    # -- training -----------------------------------------------------------

    def fit(self, X, y):
        """Trains on the molecules X with the targets y."""
        table, training, skipped, targets = self._training_input(X, y)
        scratch = _modeldir.ScratchDirectory()
        path = os.path.join(scratch.path, "model")
        manifest = _tarnel.train(table, path, *training, self._description("fit"), **targets.training_arguments())
        model = _tarnel.Model(path)
        self.model_files_ = model.files
        self.manifest_ = manifest
        self.skipped_rows_ = skipped
        targets.fitted(self)
        self._attach(model, scratch)
        return self

    def cross_validate(self, X, y, path, n_splits=10, label="value", plots=False):
        """Cross-validates these parameters on the molecules X with the targets
        y exactly as `tarnel cv -k n_splits --seed split_seed` does on the
        same rows, into the new directory path (its layout and report are
        tarnel cv's, the HTML page included where this build can draw).
        Returns a dict: molecules, tested (test molecules with a
        prediction), left_out (why the others have none), report (the
        summary table) and skipped_rows (rows left out of training)."""
        table, training, skipped, targets = self._training_input(X, y)
        n_splits = whole("n_splits", n_splits, 2, 100000)
        result = _tarnel.cross_validate(table, os.fspath(path), n_splits, *training,
                                        self._description("cross_validate"), str(label), bool(plots),
                                        **targets.training_arguments())
        result["skipped_rows"] = skipped
        return result

    def _targets(self, y, n):
        """The Targets of y for n molecules (the subclass's reading of y)."""
        raise NotImplementedError

    def _training_input(self, X, y):
        # The training table of X and y, the arguments training takes besides
        # it, the rows left out (position, reason) and the targets read.
        self._check_errors_param()
        n_models = whole("n_models", self.n_models, 1, _INT_RANGE[1])
        validation = real("validation", self.validation)
        if not 0 < validation < 1:
            raise ValueError(f"validation must lie strictly between 0 and 1, not {self.validation!r}")
        split_seed = whole("split_seed", self.split_seed, 0, 2**64 - 1)
        settings = _tarnel.ConvertSettings(explicit_h=boolean("explicit_h", self.explicit_h),
                                           aromatic=boolean("aromatic", self.aromatic),
                                           standardize=str(self.standardize))
        texts, blocks, reasons = _inputs.molecule_texts(X, self.smiles_col)
        logp = _inputs.logp_values(X, self.logp)
        if y is None:
            raise ValueError(f"{type(self).__name__} requires y to be passed, but the target y is None")
        targets = self._targets(y, len(texts))
        options = self._model_options(targets)
        options["seed"], split_seed = seeds(options["seed"], split_seed, self.random_state)
        table_targets, *table_extra = targets.table_arguments()
        table, statuses = _tarnel.training_table(texts, blocks, table_targets,
                                                 [] if logp is None else logp.tolist(), settings, *table_extra)
        skipped = [(i, s) for i, s in enumerate(_inputs.row_statuses(reasons, statuses)) if s != "ok"]
        if skipped and self.errors == "raise":
            raise ValueError(f"molecule {skipped[0][0]}: {skipped[0][1]}")
        if table.molecules == 0:
            raise ValueError(f"none of the {len(texts)} molecules of X can be used for training")
        if table.molecules < 3:  # two choose the kept epochs, and one at least trains
            raise ValueError(f"{table.molecules} molecules (n_samples={table.molecules}) are too few to train on: "
                             "at least 3 are needed")
        training = (options, n_models, validation, split_seed, _jobs(self.n_jobs), settings,
                    "" if logp is None else self.logp, str(self.smiles_col))
        return table, training, skipped, targets

    def _description(self, method):
        return "python: tarnel." + " ".join(repr(self).split()) + "." + method

    def _model_options(self, targets=None):
        """The model options by options-file key, checked against the table;
        those left to tarnel train's choice as it makes it for these targets
        (without targets, as for one regression target)."""
        classification = targets is not None and targets.task == "classification"
        options, chosen = {}, {}
        for row in OPTIONS:
            value = getattr(self, row["python"])
            if value is None and row["python"] in FRONT_DOOR_DEFAULTS:
                value = front_door_value(row["python"], classification, chosen)
            options[row["key"]] = option_value(row, value)
            chosen[row["python"]] = options[row["key"]]
        _tarnel.options_text(options)  # the library's own checks, across options too
        return options

    def _check_errors_param(self):
        if self.errors not in ("raise", "ignore"):
            raise ValueError(f"errors must be 'raise' or 'ignore', not {self.errors!r}")

    # -- prediction ---------------------------------------------------------

    def _predict_targets(self, X):
        """Per molecule and target the mean over the seeds and its spread
        (n x K arrays), and per molecule its status; raises for a molecule
        without a prediction unless errors="ignore"."""
        self._check_errors_param()
        model = self._model()
        texts, blocks, reasons = _inputs.molecule_texts(X, self.smiles_col)
        mean, std, statuses, _ = model.predict(texts, blocks, self._logp_list(X), _jobs(self.n_jobs))
        statuses = _inputs.row_statuses(reasons, statuses)
        for i, status in enumerate(statuses):
            if not _inputs.predicted(status) and self.errors == "raise":
                raise ValueError(f"molecule {i}: {status}")
        n = len(texts)
        return np.reshape(mean, (n, -1)), np.reshape(std, (n, -1)), statuses

    def _logp_list(self, X):
        logp = _inputs.logp_values(X, self.logp) if self.manifest_["logp_source"] else None
        return [] if logp is None else logp.tolist()

    def _shaped(self, columns):
        # One column per target; a single vector when y was one.
        return columns[:, 0] if self.targets_1d_ else columns

    def domain(self, X):
        """Whether each molecule of X looks like the training molecules: a
        Domain of three arrays, `similarity` (the largest Tanimoto similarity
        of its Morgan radius-2 fingerprint to a training molecule's),
        `distance` (the mean distance of its learned descriptor to the 5
        nearest training descriptors) and `inside` (False when it is less
        similar, or farther, than all but 5 % of the validation molecules
        were). One value per molecule, whatever the number of targets (the
        descriptor is the one all targets are read from). The same numbers
        as the similarity, descriptor_distance and domain columns of `tarnel
        predict`; NaN and False without a prediction."""
        self._check_errors_param()
        model = self._model()
        if not model.has_domain:
            raise ValueError("the model has no applicability domain")
        texts, blocks, reasons = _inputs.molecule_texts(X, self.smiles_col)
        return Domain(*model.domain(texts, blocks, self._logp_list(X), _jobs(self.n_jobs)))

    def explain(self, molecule, logp=None, target=None):
        """Per-atom contributions to the prediction of one molecule (a SMILES
        or an RDKit Mol), averaged over the seed models: an Explanation whose
        `atoms` holds one value per atom of the converted molecule, in its
        atom order, and prediction = baseline + logp + sum(atoms) (up to the
        integration's small gap); for a label the parts add up to the logit.
        `logp` is the molecule's logP for a model that read it from a column;
        `target` the target's name or position (default: the first)."""
        model = self._model()
        if not hasattr(model, "explain"):
            raise NotImplementedError("this build of tarnel has no explainer (RDKit's drawing library and cairo)")
        texts, blocks, reasons = _inputs.molecule_texts([molecule], self.smiles_col)
        if self.manifest_["logp_source"] and logp is None:
            raise ValueError(f"the model takes logP from the column {self.manifest_['logp_source']!r}: "
                             "give the molecule's logp")
        arguments = (texts, blocks, [] if logp is None else [float(logp)])
        if target is not None:
            arguments += (_targets.position(self.target_names_, target),)
        result = model.explain(*arguments)[0]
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
        return {"X_types": ["string"], "requires_y": True, "multioutput": True, "_xfail_checks": NOT_FOR_MOLECULES}


def estimator_doc(cls):
    """Completes the class's docstring with the model options."""
    cls.__doc__ = cls.__doc__.rstrip(" ") + options_doc() + "\n    "
    return cls


__all__ = ["TarnelEstimator", "Domain", "Explanation", "estimator_doc", "estimator_params", "make_init"]
