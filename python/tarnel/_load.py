"""tarnel.load: a fitted estimator from a model directory written by
`tarnel train` or TarnelRegressor.save."""

import os

from . import _modeldir
from . import _tarnel
from ._estimator import TarnelRegressor, estimator_params


def load(path, n_jobs=None, errors="raise"):
    """The model directory at path as a fitted TarnelRegressor whose
    parameters are the options the model was trained with."""
    path = os.fspath(path)
    manifest = _tarnel.Model(path).manifest  # checks the whole directory first
    estimator = TarnelRegressor(**estimator_params(manifest), n_jobs=n_jobs, errors=errors)
    estimator.model_files_ = _modeldir.read_tree(path)
    estimator.manifest_ = manifest
    return estimator
