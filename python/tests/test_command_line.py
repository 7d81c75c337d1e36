"""A model trained in Python is the model `tarnel train` makes from the same
rows, and each side predicts the other's model bit for bit."""

import csv

import numpy as np

import tarnel
from conftest import QUICK


def write_csv(path, smiles, y):
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["smiles", "logS"])
        out.writerows(zip(smiles, map(repr, y)))


def read_predictions(path):
    with open(path, newline="") as f:
        return np.array([float(row["prediction"]) for row in csv.DictReader(f)])


def test_python_and_command_line_make_and_read_the_same_model(fitted, esol60, tmp_path, tarnel_cli):
    smiles, y = esol60
    rows = tmp_path / "rows.csv"
    write_csv(rows, smiles, y)
    options = tmp_path / "options"
    options.write_text(fitted._model_options().text())
    tarnel_cli("train", rows, "-o", tmp_path / "cli.model", "--target-col", "logS",
               "--models", QUICK["n_models"], "--options", options)
    expected = fitted.predict(smiles)
    assert np.array_equal(tarnel.load(tmp_path / "cli.model").predict(smiles), expected)

    fitted.save(tmp_path / "py.model")
    tarnel_cli("predict", tmp_path / "py.model", rows, "-o", tmp_path / "out.csv")
    assert np.array_equal(read_predictions(tmp_path / "out.csv"), expected)
