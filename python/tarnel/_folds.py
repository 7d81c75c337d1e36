"""The folds of `tarnel cv` as a scikit-learn splitter."""

import numpy as np

from . import _tarnel


class CVFolds:
    """K folds of one seeded permutation, the ones `tarnel cv` makes with the
    same number of folds and seed: use as `cv=` in cross_val_score,
    cross_val_predict or GridSearchCV. Training rows keep their input order."""

    def __init__(self, n_splits=10, seed=1):
        self.n_splits = n_splits
        self.seed = seed

    def get_n_splits(self, X=None, y=None, groups=None):
        return self.n_splits

    def split(self, X, y=None, groups=None):
        n = len(X)
        for test in _tarnel.test_folds(n, int(self.n_splits), int(self.seed)):
            test = np.asarray(test, dtype=np.intp)
            train = np.setdiff1d(np.arange(n, dtype=np.intp), test)
            yield train, test

    def __repr__(self):
        return f"CVFolds(n_splits={self.n_splits}, seed={self.seed})"
