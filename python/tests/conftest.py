"""Shared fixtures: a small ESOL subset, quick model options and the command line."""

import csv
import os
import subprocess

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


@pytest.fixture(scope="session")
def esol60():
    return esol_rows(60)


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
