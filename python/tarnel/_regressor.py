"""TarnelRegressor: the model as a scikit-learn regressor."""

import numpy as np
from sklearn.base import RegressorMixin
from sklearn.metrics import r2_score

from . import _targets
from ._estimator import TarnelEstimator, estimator_doc, make_init


@estimator_doc
class TarnelRegressor(RegressorMixin, TarnelEstimator):
    """Recursive graph network regressor over molecules.

    X is a sequence of SMILES strings or RDKit Mol objects, or a pandas
    DataFrame whose `smiles_col` column holds them. y is one value per
    molecule, or one column per target (a 2-D array or a DataFrame, whose
    column names name the targets): one model with the atom network and
    descriptor shared, one output per target, each target scaled on its own;
    NaN is a missing value, which adds nothing to training. predict returns
    one column per target (a vector for a 1-D y). `logp` is "crippen" (the
    Crippen logP RDKit computes from the structure) or the name of a column
    of the DataFrame X. `fit` trains `n_models` seeds (seed, seed + 1, ...)
    on the rows, keeping a `validation` share for choosing each seed's kept
    epochs, exactly as `tarnel train` does on the same rows; predictions are
    the mean over the seeds. `random_state`, when given, is both `seed` and
    `split_seed` (a numpy RandomState gives one number drawn at fit).
    `errors="raise"` refuses a molecule that cannot be used with a
    ValueError naming its position; `errors="ignore"` leaves it out of
    training and predicts NaN for it: after `fit`, `skipped_rows_` lists the
    rows left out of training as (position, reason) pairs, and
    `predict(X, return_status=True)` gives each row's status.

    The model options and their defaults are `tarnel train`'s
    (docs/options.md); an option of range 0 or 1 takes True, False, 0 or 1.
    explicit_h and aromatic take True or False.

    Model options:
    """

    __init__ = make_init("TarnelRegressor")

    def _targets(self, y, n):
        return _targets.regression(y, n)

    def predict(self, X, return_std=False, return_status=False):
        """Mean prediction over the seeds for each molecule of X (one column
        per target when y had columns); with return_std, also the sample
        standard deviation over the seeds (NaN with a single seed); with
        return_status, also per molecule the status column of `tarnel
        predict`: "ok", with what the model cannot see ("ok; stereo
        ignored", "ok; isotopes ignored"), or why it has no prediction (with
        errors="ignore" its prediction is NaN). The arrays come in that
        order: mean[, std][, status]."""
        mean, std, statuses = self._predict_targets(X)
        result = ((self._shaped(mean),) + ((self._shaped(std),) if return_std else ())
                  + ((statuses,) if return_status else ()))
        return result if len(result) > 1 else result[0]

    def score(self, X, y, sample_weight=None):
        """R² of the predictions (scikit-learn's definition) for each target
        over the molecules that have its value and a prediction, averaged
        over the targets: for one target with every value present,
        RegressorMixin's score; a missing value (NaN) is left out, as it is
        left out of training."""
        predicted = self.predict(X)
        predicted = predicted.reshape(len(predicted), -1)
        values = _targets.regression(y, len(predicted)).array
        weights = None if sample_weight is None else np.asarray(sample_weight, dtype=np.float64)
        scores = []
        for j in range(values.shape[1]):
            known = ~np.isnan(values[:, j]) & ~np.isnan(predicted[:, j])
            scores.append(r2_score(values[known, j], predicted[known, j],
                                   sample_weight=None if weights is None else weights[known]))
        return float(np.mean(scores))

    def predict_interval(self, X, coverage=0.9):
        """Lower and upper bounds of each molecule's prediction interval, per
        target: calibrated on the validation molecules so that it holds the
        measured value for the share `coverage` of new molecules like the
        training ones, wider where the seeds disagree. The same numbers as
        the lower and upper columns of `tarnel predict --coverage`; NaN where
        predict gives NaN, and where the calibration has too few molecules
        for the coverage (9 for 0.9), as those columns are empty there."""
        model = self._model()
        if not model.has_intervals:
            raise ValueError("the model has no intervals (it was trained before they were calibrated)")
        mean, std, _ = self._predict_targets(X)
        if mean.shape[1] == 1:
            lower, upper = model.intervals(mean[:, 0], std[:, 0], float(coverage))
            return self._shaped(lower[:, None]), self._shaped(upper[:, None])
        bounds = [model.intervals(mean[:, j], std[:, j], float(coverage), j) for j in range(mean.shape[1])]
        return tuple(self._shaped(np.column_stack([b[side] for b in bounds])) for side in (0, 1))
