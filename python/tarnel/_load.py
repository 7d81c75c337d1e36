"""tarnel.load: a fitted estimator from a model directory written by
`tarnel train` or TarnelRegressor.save."""

import os

from . import _tarnel
from ._estimator import TarnelRegressor, estimator_params


def load(path, n_jobs=None, errors="raise"):
    """The model directory at path as a fitted TarnelRegressor whose
    parameters are the options the model was trained with."""
    path = os.fspath(path)
    model = _tarnel.Model(path)  # checks the whole directory first
    manifest = model.manifest
    estimator = TarnelRegressor(**estimator_params(manifest), n_jobs=n_jobs, errors=errors)
    # The manifest and the files it lists, as the library read and checked
    # them: nothing else under path is read.
    estimator.model_files_ = model.files
    estimator.manifest_ = manifest
    return estimator
