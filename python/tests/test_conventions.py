"""scikit-learn's own estimator checks, run through fit and predict.

The checks feed numeric arrays. A test-only subclass reads each numeric row
as a skeleton (one chain atom per feature, its number of methyl
branches from the value), so every check that is about the estimator's
conventions (fit returns self, parameters left alone, clone, pickling,
determinism, batch independence) runs on real training and prediction. The
checks about validating numeric arrays do not apply to molecules: the
estimators list them, with the reason, in their `_xfail_checks` tag, and the
checks skip them.
"""

import warnings
from functools import partial

import numpy as np
import pytest
from sklearn.utils._testing import SkipTest
from sklearn.utils.estimator_checks import check_estimator

import tarnel

TINY = dict(n_models=2, n_epochs=10, eps_epoch=10, onn_hidden_units=3, mnn_hidden_units=3, mnn_outputs_number=3)


def skeleton(row):
    """A molecule of one numeric row: a carbon chain from an oxygen to a
    nitrogen, chain atom j with 0, 1 or 2 methyl branches by floor(2.4
    row[j]) mod 3 (which tells apart integers as well as values between 0 and
    1). The ends make the chain's direction and length readable, so different
    rows of one width give different molecules, and the same row always the
    same molecule, whatever rows come with it."""
    atoms = ["C" + "(C)" * (int(np.floor(2.4 * value)) % 3) for value in row]
    return "O" + "".join(atoms) + "N"


def as_molecules(X):
    array = np.asarray(X)
    if array.ndim != 2 or array.dtype.kind not in "iuf":
        return X  # left to the estimator's own checks
    return [skeleton(row) for row in array]


class NumericRows:
    """Reads numeric rows as molecules in front of an estimator; rows of
    another width than fit's are refused, as a fitted featurizer would."""

    def fit(self, X, y):
        self._width = np.asarray(X).shape[1] if np.asarray(X).ndim == 2 else None
        return super().fit(self._molecules(X), y)

    def _molecules(self, X):
        width = np.asarray(X).shape[1] if np.asarray(X).ndim == 2 else None
        if getattr(self, "_width", None) not in (None, width):
            raise ValueError(f"rows of {width} numbers; fit had {self._width}")
        return as_molecules(X)

    def predict(self, X, **kwargs):
        return super().predict(self._molecules(X), **kwargs)

    def _more_tags(self):
        # Molecules made of numeric rows keep little of them: no score to reach.
        return dict(super()._more_tags(), X_types=["2darray"], poor_score=True)


class RegressorOfRows(NumericRows, tarnel.TarnelRegressor):
    pass


class ClassifierOfRows(NumericRows, tarnel.TarnelClassifier):
    def predict_proba(self, X):
        return super().predict_proba(self._molecules(X))

    def decision_function(self, X):
        return super().decision_function(self._molecules(X))


def check_name(check):
    return (check.func if isinstance(check, partial) else check).__name__


@pytest.mark.parametrize("cls", [RegressorOfRows, ClassifierOfRows], ids=lambda c: c.__name__)
def test_scikit_learn_checks(cls):
    estimator = cls(**TINY)
    reasons = estimator._get_tags()["_xfail_checks"]
    passed, skipped = [], []
    for instance, check in check_estimator(estimator, generate_only=True):
        name = check_name(check)
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                check(instance)
        except SkipTest:
            skipped.append(name)
            continue
        passed.append(name)
    # Every check that is not listed as not applying runs and passes; the
    # listed ones all exist (a check renamed in a later release shows here).
    assert set(skipped) == set(reasons)
    assert {"check_estimators_pickle", "check_fit_idempotent", "check_methods_subset_invariance",
            "check_estimators_overwrite_params", "check_estimators_unfitted"} <= set(passed)
