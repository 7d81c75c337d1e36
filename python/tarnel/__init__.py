"""tarnel: molecular property prediction with a recursive graph network.

    import tarnel
    model = tarnel.TarnelRegressor().fit(smiles, y)
    model.predict(new_smiles, return_std=True)
    model.save("solubility.model")      # the directory `tarnel predict` reads
    model = tarnel.load("solubility.model")
    tarnel.TarnelClassifier().fit(smiles, labels).predict_proba(new_smiles)
"""

from ._classifier import TarnelClassifier
from ._regressor import TarnelRegressor
from ._folds import CVFolds
from ._load import load
from ._tarnel import __version__

__all__ = ["TarnelRegressor", "TarnelClassifier", "CVFolds", "load", "__version__"]
