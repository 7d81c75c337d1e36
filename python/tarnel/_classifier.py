"""TarnelClassifier: the model as a scikit-learn classifier of binary labels."""

import numpy as np
from sklearn.base import ClassifierMixin

from . import _targets
from ._estimator import NOT_FOR_MOLECULES, TarnelEstimator, estimator_doc, make_init


@estimator_doc
class TarnelClassifier(ClassifierMixin, TarnelEstimator):
    """Recursive graph network classifier of binary labels over molecules.

    X is as for TarnelRegressor. y is one label per molecule, of any two
    values (`classes_` holds them sorted; the second is class 1, whose
    probability the model gives), or a multi-label 0/1 array with one column
    per label and NaN where a label is missing (a DataFrame's column names
    name them; `classes_` is then [0, 1], every label's classes): one model
    with the atom network and descriptor shared, a sigmoid output per label
    scored by cross-entropy; a missing label adds nothing to training. The
    probability is the mean over the seed models (of their calibrated
    probabilities with calibrate_probabilities=1). `class_weight="balanced"`
    weights each label's rarer class up in the loss (`tarnel train
    --balance`). `random_state`, `errors` and the model options are
    TarnelRegressor's.

    Model options:
    """

    __init__ = make_init("TarnelClassifier", [("class_weight", None)])

    def _targets(self, y, n):
        if self.class_weight not in (None, "balanced"):
            raise ValueError(f"class_weight must be None or 'balanced', not {self.class_weight!r}")
        return _targets.classification(y, n, self.class_weight == "balanced")

    def _probabilities(self, X, return_status=False):
        mean, _, statuses = self._predict_targets(X)
        return (mean, statuses) if return_status else mean

    def predict_proba(self, X):
        """Per molecule the probabilities of classes_[0] and classes_[1]
        (rows sum to 1) for one label; for several, per molecule and label
        the probability of 1 (n x K, as MLPClassifier gives for multi-label
        y, and as scikit-learn's checks expect beside a decision_function);
        NaN where a molecule has no prediction."""
        p = self._probabilities(X)
        return np.column_stack([1.0 - p[:, 0], p[:, 0]]) if self.targets_1d_ else p

    def decision_function(self, X):
        """The logit of the probability of class 1, log(p / (1 - p)): positive
        exactly where predict gives classes_[1], and predict_proba is its
        sigmoid. A vector for one label, one column per label for several."""
        p = self._probabilities(X)
        with np.errstate(divide="ignore"):
            return self._shaped(np.log(p) - np.log1p(-p))

    def predict(self, X, return_status=False):
        """classes_[1] where its probability is above 0.5, else classes_[0]
        (per label for several: 1 or 0); with return_status, also each
        molecule's status, as TarnelRegressor.predict gives it. A molecule
        without a prediction (errors="ignore") gets NaN (the labels are then
        floats), or None when the classes are not numbers."""
        p, statuses = self._probabilities(X, return_status=True)
        if self.targets_1d_:
            labels = _labels(self.classes_, p[:, 0])
        else:
            labels = (p > 0.5).astype(np.intp)
            if np.isnan(p).any():
                labels = np.where(np.isnan(p), np.nan, labels)
        return (labels, statuses) if return_status else labels

    def score(self, X, y, sample_weight=None):
        """Accuracy: for one label ClassifierMixin's; for several, each
        label's over the molecules that have it (NaN is missing) and a
        prediction, averaged over the labels (scikit-learn's multi-label
        accuracy counts a molecule right only when all its labels are, which
        a missing label leaves undefined)."""
        if self.targets_1d_:
            return super().score(X, y, sample_weight)
        predicted = np.asarray(self.predict(X), dtype=np.float64)
        labels = _targets.classification(y, len(predicted), False).array
        weights = np.ones(len(predicted)) if sample_weight is None else np.asarray(sample_weight, dtype=np.float64)
        scores = []
        for j in range(labels.shape[1]):
            known = ~np.isnan(labels[:, j]) & ~np.isnan(predicted[:, j])
            scores.append(np.average(labels[known, j] == predicted[known, j], weights=weights[known]))
        return float(np.mean(scores))

    def _more_tags(self):
        not_applying = dict(NOT_FOR_MOLECULES, check_class_weight_classifiers=(
            "class_weight takes None or 'balanced': the model weights each label's rarer class up, and has no "
            "weight per class to take from a dict"))
        return {"binary_only": True, "multilabel": True, "_xfail_checks": not_applying}


def _labels(classes, p):
    missing = np.isnan(p)
    chosen = classes[(p > 0.5).astype(np.intp)]
    if not missing.any():
        return chosen
    if classes.dtype.kind in "iuf":
        return np.where(missing, np.nan, chosen.astype(np.float64))
    chosen = chosen.astype(object)
    chosen[missing] = None
    return chosen
