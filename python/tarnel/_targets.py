"""Reading y: the targets of a regression or the labels of a classification,
as the library's training table takes them (NaN is a missing label)."""

import warnings

import numpy as np
from sklearn.exceptions import DataConversionWarning


class Targets:
    """y read for training: an n x K array of floats (NaN missing), the
    targets' names, the task, and how y looked (for the shape of predict)."""

    def __init__(self, values, names, task, one_d, classes=None, balance=False):
        self.array = values
        self.names = names
        self.task = task
        self.one_d = one_d
        self.classes = classes
        self.balance = balance

    def table_arguments(self):
        """What the training table takes besides the molecules: the targets
        (one value per molecule for one target, else an n x K array), and
        for several targets or labels their names and the task."""
        if self.array.shape[1] == 1 and self.task == "regression":
            return (self.array[:, 0].tolist(),)
        targets = self.array[:, 0].tolist() if self.array.shape[1] == 1 else self.array
        return targets, self.names if self.array.shape[1] > 1 else [], self.task == "classification"

    def one_regression_target(self):
        return self.task == "regression" and self.array.shape[1] == 1

    def training_arguments(self):
        """What training takes for these targets besides the options (whose
        number of outputs and task the table gives)."""
        return {"balance": True} if self.balance else {}

    def fitted(self, estimator):
        """Records on the fitted estimator what predict needs to know of y."""
        estimator.targets_1d_ = self.one_d
        estimator.target_names_ = list(self.names)
        if self.task == "classification":
            estimator.classes_ = self.classes


def _names(y, k):
    columns = getattr(y, "columns", None)
    if columns is not None:
        names = [str(c) for c in columns]
    elif getattr(y, "name", None) is not None:
        names = [str(y.name)]
    else:
        names = ["y"] if k == 1 else [f"y{j}" for j in range(k)]
    if len(set(names)) != len(names):
        raise ValueError(f"the targets' names must differ: {names}")
    return names


def _rows(y, n):
    if y.ndim not in (1, 2) or y.shape[0] != n or (y.ndim == 2 and y.shape[1] == 0):
        raise ValueError(f"y must hold one target per molecule, or one row of targets: {n} molecules, "
                         f"y of shape {y.shape}")


def regression(y, n):
    """Targets of a regression: a vector, or one column per target."""
    try:
        array = np.asarray(y, dtype=np.float64)
    except (TypeError, ValueError) as error:
        raise ValueError(f"y must be numbers: {error}") from None
    _rows(array, n)
    one_d = array.ndim == 1
    return Targets(array.reshape(n, -1), _names(y, 1 if one_d else array.shape[1]), "regression", one_d)


def classification(y, n, balance):
    """Labels of a classification: a vector of any two values (the second in
    sorted order is class 1), or a 0/1 array with one column per label (NaN
    missing)."""
    array = np.asarray(y)
    if array.ndim == 2 and array.shape[1] == 1:
        warnings.warn("A column-vector y was passed when a 1d array was expected: read as one label per molecule",
                      DataConversionWarning, stacklevel=3)
        array = array[:, 0]
    _rows(array, n)
    if array.ndim == 1:
        missing = _missing(array)
        present = array[~missing]
        if present.dtype.kind == "f" and not np.array_equal(present, np.round(present)):
            raise ValueError("Unknown label type: y holds continuous values; a classifier takes labels "
                             "(TarnelRegressor fits values)")
        classes = np.unique(present)
        if len(classes) != 2:
            raise ValueError(f"a binary classification needs labels of exactly two classes; y has {len(classes)} "
                             f"class(es): {list(classes)[:5]}")
        values = np.where(missing, np.nan, (array == classes[1]).astype(np.float64))
        return Targets(values[:, None], _names(y, 1), "classification", True, classes, balance)
    try:
        values = array.astype(np.float64)
    except (TypeError, ValueError):
        raise ValueError("y with several labels must hold 0, 1 or NaN (missing)") from None
    present = values[~np.isnan(values)]
    if not np.isin(present, (0.0, 1.0)).all():
        raise ValueError(f"y with several labels must hold 0, 1 or NaN (missing); it holds "
                         f"{sorted(set(present[~np.isin(present, (0.0, 1.0))].tolist()))[:5]}")
    # Every label's classes are 0 and 1: one array serves them all, and
    # classes_[predict(X)] gives the labels as scikit-learn expects.
    return Targets(values, _names(y, values.shape[1]), "classification", False, np.array([0, 1]), balance)


def _missing(array):
    if array.dtype.kind == "f":
        return np.isnan(array)
    if array.dtype.kind == "O":
        return np.array([v is None or (isinstance(v, float) and np.isnan(v)) for v in array], dtype=bool)
    return np.zeros(len(array), dtype=bool)


def names(model):
    """The target names of a loaded model, in its outputs' order."""
    return list(model.targets)


def position(known, target):
    """The position of a target given by name or position among the names known."""
    if isinstance(target, str):
        if target not in known:
            raise ValueError(f"the model has no target {target!r}; its targets: {known}")
        return known.index(target)
    if isinstance(target, (int, np.integer)) and not isinstance(target, bool) and 0 <= target < len(known):
        return int(target)
    raise ValueError(f"target must be one of {known} or a position below {len(known)}, not {target!r}")
