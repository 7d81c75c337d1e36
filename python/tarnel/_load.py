"""tarnel.load: a fitted estimator from a model directory written by
`tarnel train`, TarnelRegressor.save or TarnelClassifier.save."""

import os

import numpy as np

from . import _tarnel, _targets
from ._classifier import TarnelClassifier
from ._estimator import estimator_params
from ._regressor import TarnelRegressor


def load(path, n_jobs=None, errors="raise"):
    """The model directory at path as a fitted TarnelRegressor (or
    TarnelClassifier, for a model of labels) whose parameters are the
    options the model was trained with. A classifier's classes_ are 0 and 1
    (the labels the model directory knows)."""
    path = os.fspath(path)
    model = _tarnel.Model(path)  # checks the whole directory first
    manifest = model.manifest
    names = _targets.names(model)
    classification = model.classification
    params = estimator_params(manifest, classification)
    if classification:
        estimator = TarnelClassifier(**params, n_jobs=n_jobs, errors=errors,
                                     class_weight="balanced" if manifest.get("balance") else None)
        estimator.classes_ = np.array([0, 1])
    else:
        estimator = TarnelRegressor(**params, n_jobs=n_jobs, errors=errors)
    # The manifest and the files it lists, as the library read and checked
    # them: nothing else under path is read.
    estimator.model_files_ = model.files
    estimator.manifest_ = manifest
    estimator.targets_1d_ = len(names) == 1
    estimator.target_names_ = names
    return estimator
