"""Shared fixtures: a small ESOL subset, quick model options and the command line."""

import csv
import os
import subprocess

import numpy as np
import pandas as pd
import pytest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TARGET = "measured log solubility in mols per litre"

# Small and quick, still the whole training path: two seeds, 20 epochs.
QUICK = dict(n_models=2, n_epochs=20, eps_epoch=20, onn_hidden_units=5, mnn_hidden_units=5,
             mnn_outputs_number=5)


def esol_rows(count):
    with open(os.path.join(SOURCE, "data", "esol.csv"), newline="") as f:
        rows = list(csv.DictReader(f))[:count]
    return [r["smiles"] for r in rows], [float(r[TARGET]) for r in rows]


def data_rows(name, smiles_col, columns, count):
    """The first `count` rows of data/<name> whose molecules hold only C, N
    and O (so that folds of them need no element their training lacks): the
    SMILES and an array of the columns, NaN where a cell is empty."""
    from rdkit import Chem

    with open(os.path.join(SOURCE, "data", name), newline="") as f:
        smiles, values = [], []
        for row in csv.DictReader(f):
            mol = Chem.MolFromSmiles(row[smiles_col])
            if mol is None or not {a.GetSymbol() for a in mol.GetAtoms()} <= {"C", "N", "O"}:
                continue
            smiles.append(row[smiles_col])
            values.append([float(row[c]) if row[c] != "" else np.nan for c in columns])
            if len(smiles) == count:
                break
    return smiles, np.array(values)


@pytest.fixture(scope="session")
def esol60():
    return esol_rows(60)


@pytest.fixture(scope="session")
def esol_two_targets(esol60):
    """The subset's measured solubility and the ESOL equation's estimate,
    with gaps in each (never both of a row)."""
    smiles, y = esol60
    with open(os.path.join(SOURCE, "data", "esol.csv"), newline="") as f:
        estimate = [float(r["ESOL predicted log solubility in mols per litre"]) for r in list(csv.DictReader(f))[:60]]
    Y = np.column_stack([y, estimate])
    Y[::4, 1] = np.nan
    Y[1::8, 0] = np.nan
    return smiles, pd.DataFrame(Y, columns=["logS", "esol"])


@pytest.fixture(scope="session")
def ames60():
    """60 Ames labels (0/1)."""
    smiles, y = data_rows("ames_train.csv", "Drug", ["Y"], 60)
    return smiles, y[:, 0].astype(int)


@pytest.fixture(scope="session")
def tox60():
    """60 molecules' labels of three Tox21 assays, NaN where not measured."""
    smiles, Y = data_rows("tox21.csv", "smiles", ["SR-ARE", "NR-AhR", "SR-MMP"], 60)
    return smiles, pd.DataFrame(Y, columns=["SR-ARE", "NR-AhR", "SR-MMP"])


@pytest.fixture(scope="session")
def cno_rows(esol60):
    """The subset's molecules of C, N and O only: split into folds, no test
    fold holds an element its training folds lack."""
    from rdkit import Chem

    rows = [(s, t) for s, t in zip(*esol60)
            if {a.GetSymbol() for a in Chem.MolFromSmiles(s).GetAtoms()} <= {"C", "N", "O"}]
    return tuple(map(list, zip(*rows)))


@pytest.fixture(scope="session")
def fitted(esol60):
    import tarnel

    smiles, y = esol60
    return tarnel.TarnelRegressor(**QUICK).fit(smiles, y)


@pytest.fixture(scope="session")
def two_targets(esol_two_targets):
    import tarnel

    return tarnel.TarnelRegressor(**QUICK).fit(*esol_two_targets)


@pytest.fixture(scope="session")
def tarnel_cli():
    """Runs the `tarnel` program of the build tree; its output on failure."""
    build = os.environ.get("TARNEL_BUILD_DIR", os.path.join(SOURCE, "build"))
    exe = os.path.join(build, "tarnel")
    if not os.path.exists(exe):
        pytest.skip(f"no tarnel program at {exe} (TARNEL_BUILD_DIR)")

    def run(*args):
        done = subprocess.run([exe, *map(str, args)], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return done

    def has(command):
        return subprocess.run([exe, command, "--help"], capture_output=True).returncode == 0

    run.has = has
    return run
