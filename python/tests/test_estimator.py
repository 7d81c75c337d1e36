"""TarnelRegressor: training, prediction, scikit-learn's model selection, pickling."""

import os
import pickle
import threading
import time

import numpy as np
import pandas as pd
import pytest
from sklearn.base import clone
from sklearn.metrics import r2_score
from sklearn.model_selection import GridSearchCV, cross_val_score
from sklearn.pipeline import Pipeline

import tarnel
from conftest import QUICK
from tarnel import _tarnel
from tarnel._options import OPTION_KEYS


def test_defaults_are_the_libraries_and_cover_every_option():
    text = _tarnel.options_text(tarnel.TarnelRegressor()._model_options())
    defaults = {line.split()[0]: line.split()[1] for line in text.splitlines()}
    # The library writes the estimator's defaults as the table's, with the trees
    # head over the wider descriptors, refit on the validation molecules, that tarnel train
    # has for molecules given as SMILES.
    assert text == _tarnel.options_text({"treesHead": 1, "treesFeatures": 1, "treesRefit": 1})
    # Options a model of one target always has its fixed values for.
    assert set(defaults) - set(OPTION_KEYS.values()) == {"classes", "ONN_OUTPUTS_NUMBER", "folds", "classification",
                                                         "balance"}


def test_misspelt_parameters_get_the_intended_name():
    with pytest.raises(TypeError, match=r"'n_epoch' \(did you mean n_epochs\?\)"):
        tarnel.TarnelRegressor(n_epoch=5)
    with pytest.raises(TypeError, match=r"'nEpochs' \(did you mean n_epochs\?\)"):
        tarnel.TarnelRegressor(nEpochs=5)
    with pytest.raises(ValueError, match=r"'n_model' \(did you mean n_models\?\)"):
        tarnel.TarnelRegressor().set_params(n_model=2)


def test_fit_predict_on_esol_subset(fitted, esol60):
    smiles, y = esol60
    mean, std = fitted.predict(smiles, return_std=True)
    assert mean.shape == std.shape == (60,)
    assert np.isfinite(mean).all() and (std > 0).all()
    assert fitted.score(smiles, y) > 0.5
    manifest = fitted.manifest_
    assert manifest["seeds"] == [1, 2]
    assert manifest["training_molecules"] + manifest["validation_molecules"] == 60


def test_several_targets(fitted, two_targets, esol60, esol_two_targets):
    smiles, Y = esol_two_targets
    model = two_targets
    assert model.target_names_ == ["logS", "esol"]
    mean, std = model.predict(smiles, return_std=True)
    assert mean.shape == std.shape == (60, 2) and np.isfinite(mean).all()
    lower, upper = model.predict_interval(smiles, coverage=0.5)
    assert lower.shape == upper.shape == (60, 2) and (lower <= mean).all() and (mean <= upper).all()
    assert model.domain(smiles).similarity.shape == (60,)
    # The score leaves out the missing values, target by target.
    known = [~Y[c].isna().to_numpy() for c in Y.columns]
    assert model.score(smiles, Y) == pytest.approx(np.mean(
        [r2_score(Y[c][k], mean[k, j]) for j, (c, k) in enumerate(zip(Y.columns, known))]), rel=1e-12)
    if hasattr(model._model(), "explain"):
        # Each target's explanation adds up to its own prediction: the networks',
        # as explanations leave a trees head out, so a model without one.
        networks = tarnel.TarnelRegressor(**QUICK, trees_head=0).fit(*esol_two_targets)
        networks_mean = networks.predict(smiles)
        for j, target in enumerate(["logS", "esol"]):
            for chosen in (target, j):
                assert networks.explain(smiles[0], target=chosen).prediction == pytest.approx(networks_mean[0, j],
                                                                                              abs=1e-12)
        with pytest.raises(ValueError, match=r"no target 'logs'; its targets: \['logS', 'esol'\]"):
            model.explain(smiles[0], target="logs")
    # A one-column y is one target: the model of the vector y, in a column.
    column = tarnel.TarnelRegressor(**QUICK).fit(smiles, np.asarray(esol60[1])[:, None])
    assert np.array_equal(column.predict(smiles), fitted.predict(smiles)[:, None])


def test_random_state_is_the_seed_of_weights_and_split(esol60):
    smiles, y = esol60
    by_state = tarnel.TarnelRegressor(**QUICK, random_state=3).fit(smiles, y)
    by_seeds = tarnel.TarnelRegressor(**QUICK, seed=3, split_seed=3).fit(smiles, y)
    assert by_state.manifest_["seeds"] == [3, 4] and by_state.manifest_["split_seed"] == 3
    assert np.array_equal(by_state.predict(smiles), by_seeds.predict(smiles))


def test_threads_change_nothing(fitted, esol60):
    smiles, y = esol60
    threaded = tarnel.TarnelRegressor(**QUICK, n_jobs=2).fit(smiles, y)
    assert np.array_equal(threaded.predict(smiles), fitted.predict(smiles))
    # More threads than the cores or the molecules: as many as are useful.
    for n_jobs in (3, 10**6):
        fitted.set_params(n_jobs=n_jobs)
        try:
            assert np.array_equal(fitted.predict(smiles), threaded.predict(smiles))
        finally:
            fitted.set_params(n_jobs=None)


def test_training_and_prediction_release_the_interpreter(esol60):
    smiles, y = esol60
    model = tarnel.TarnelRegressor(**dict(QUICK, n_epochs=60, eps_epoch=60))
    for work in (lambda: model.fit(smiles, y), lambda: [model.predict(smiles) for _ in range(20)]):
        worker = threading.Thread(target=work)
        ticks = 0
        worker.start()
        # While the library holds the lock, this thread cannot wake up at all.
        while worker.is_alive():
            time.sleep(0.005)
            ticks += 1
        worker.join()
        assert ticks > 10


def test_clone_pickle_save_and_load(fitted, esol60, tmp_path):
    smiles, _ = esol60
    expected = fitted.predict(smiles)

    copy = clone(fitted)
    assert copy.get_params() == fitted.get_params()
    assert not hasattr(copy, "model_files_")

    restored = pickle.loads(pickle.dumps(fitted))
    assert np.array_equal(restored.predict(smiles), expected)

    fitted.save(tmp_path / "model")
    loaded = tarnel.load(tmp_path / "model")
    assert loaded.get_params() == fitted.get_params()
    assert np.array_equal(loaded.predict(smiles), expected)
    with pytest.raises(FileExistsError):
        fitted.save(tmp_path / "model")


def test_load_reads_only_the_files_the_manifest_lists(fitted, tmp_path):
    fitted.save(tmp_path / "model")
    listed = set(fitted.model_files_)
    assert "manifest" in listed and not any(name.endswith("logError") for name in listed)
    # A link to a private file, beside the model's own files, stays out of the
    # estimator, its pickle and what save writes.
    secret = tmp_path / "secret"
    secret.write_text("private")
    os.symlink(secret, tmp_path / "model" / "fold0" / "notes")
    loaded = tarnel.load(tmp_path / "model")
    assert set(loaded.model_files_) == listed
    assert b"private" not in pickle.dumps(loaded)
    # A listed file that leads outside the directory is refused.
    weights = next(name for name in listed if "/ONN" in name)
    outside = tmp_path / "outside"
    outside.write_bytes((tmp_path / "model" / weights).read_bytes())
    os.remove(tmp_path / "model" / weights)
    os.symlink(outside, tmp_path / "model" / weights)
    with pytest.raises(tarnel._tarnel.TarnelError, match="leads outside the model directory"):
        tarnel.load(tmp_path / "model")


def test_model_selection(cno_rows):
    smiles, y = cno_rows
    quick = dict(QUICK, n_models=1, n_epochs=5, eps_epoch=5)
    scores = cross_val_score(tarnel.TarnelRegressor(**quick), smiles, y, cv=tarnel.CVFolds(3),
                             scoring="neg_root_mean_squared_error")
    assert scores.shape == (3,) and np.isfinite(scores).all()

    search = GridSearchCV(Pipeline([("model", tarnel.TarnelRegressor(**quick))]),
                          {"model__batch_blocks": [2, 5]}, cv=2).fit(smiles, y)
    assert search.best_params_["model__batch_blocks"] in (2, 5)
    assert np.isfinite(search.predict(smiles[:3])).all()


def test_table_input_with_a_logp_column(esol60):
    smiles, y = esol60
    table = pd.DataFrame({"structure": smiles, "clogp": np.linspace(-1, 4, 60)})
    model = tarnel.TarnelRegressor(**dict(QUICK, n_models=1), smiles_col="structure", logp="clogp")
    model.fit(table, y)
    assert model.manifest_["logp_source"] == "clogp"
    assert np.isfinite(model.predict(table)).all()
    # A model that read logP from a column needs that column to predict.
    with pytest.raises(ValueError, match="clogp"):
        model.predict(table[["structure"]])


def test_rdkit_molecules_predict_as_their_smiles(fitted, esol60):
    from rdkit import Chem

    smiles, _ = esol60
    mols = [Chem.MolFromSmiles(s) for s in smiles[:10]]
    assert np.array_equal(fitted.predict(mols), fitted.predict(smiles[:10]))


def test_a_molecules_name_never_changes_it(fitted):
    from rdkit import Chem

    plain = Chem.MolFromSmiles("CCO")
    expected = fitted.predict([plain])
    for name in ["ethanol", "two\nlines", "x\n  crafted\n\n  3  2  0  0  0  0  0  0  0  0999 V2000"]:
        mol = Chem.MolFromSmiles("CCO")
        mol.SetProp("_Name", name)
        assert np.array_equal(fitted.predict([mol]), expected), repr(name)
        assert mol.GetProp("_Name") == name  # the caller's molecule is left as it was


BAD = [  # (molecule, words its reason must hold)
    ("C1CC", "cannot parse SMILES"),
    ("", "empty SMILES"),
    ("C[Si](C)(C)C", "Si"),  # an element the training molecules did not have
    (None, "no molecule"),
    (42, "not a SMILES string or RDKit Mol"),
]


@pytest.mark.parametrize("bad, reason", BAD)
def test_bad_molecule_in_prediction(fitted, esol60, bad, reason):
    good = esol60[0][:3]
    X = [good[0], good[1], bad, good[2]]
    with pytest.raises(ValueError, match=f"molecule 2: .*{reason}"):
        fitted.predict(X)
    fitted.set_params(errors="ignore")
    try:
        mean, std = fitted.predict(X, return_std=True)
        only_mean, status = fitted.predict(X, return_status=True)
    finally:
        fitted.set_params(errors="raise")
    assert np.isnan(mean[2]) and np.isnan(std[2])
    assert np.array_equal(np.delete(mean, 2), fitted.predict(good))
    # The reasons are kept: the one a raise would give, "ok" for the others.
    assert np.array_equal(only_mean, mean, equal_nan=True)
    assert status[:2] == ["ok", "ok"] and status[3] == "ok" and reason in status[2]


def test_bad_rows_in_training(fitted, esol60):
    smiles, y = esol60
    X = smiles[:5] + ["C1CC", None] + smiles[5:]
    Y = list(y[:5]) + [0.0, 1.0] + list(y[5:])
    with pytest.raises(ValueError, match="molecule 5: cannot parse SMILES"):
        tarnel.TarnelRegressor(**QUICK).fit(X, Y)
    # Ignored rows are left out: the model is the one trained without them.
    ignoring = tarnel.TarnelRegressor(**QUICK, errors="ignore").fit(X, Y)
    assert np.array_equal(ignoring.predict(smiles), fitted.predict(smiles))
    # ...and named, with their reasons.
    assert [i for i, _ in ignoring.skipped_rows_] == [5, 6]
    assert ignoring.skipped_rows_[0][1].startswith("cannot parse SMILES")
    assert ignoring.skipped_rows_[1][1] == "no molecule"
    assert fitted.skipped_rows_ == []
    with pytest.raises(ValueError, match="molecule 1: no target value"):
        tarnel.TarnelRegressor(**QUICK).fit(smiles[:3], [1.0, np.nan, 2.0])


@pytest.mark.parametrize("params, words", [
    (dict(errors="skip"), "errors must be"),
    (dict(mnn_hidden_units=0), "MNN_HIDDEN_UNITS"),
    (dict(n_epochs=2.5), "n_epochs must be a whole number"),
    (dict(n_epochs=1e12), "n_epochs must lie between"),
    (dict(n_epochs=0), r"n_epochs \(nEpochs\) must be 1 or more"),
    (dict(epsilon="fast"), "epsilon must be a number"),
    (dict(epsilon="0.1"), "epsilon must be a number"),
    (dict(epsilon=0.0), r"epsilon \(epsilon\) must be above 0"),
    (dict(epsilon_min=0.01), "epsilonMin must not exceed epsilon"),
    (dict(child_sums=2), r"child_sums \(childSums\) must be True, False, 0 or 1"),
    (dict(adam="yes"), r"adam \(adam\) must be True, False, 0 or 1"),
    (dict(explicit_h="no"), "explicit_h must be True or False, not 'no'"),
    (dict(aromatic=1), "aromatic must be True or False"),
    (dict(batch_blocks=True), "batch_blocks must be a whole number"),
    (dict(split_seed=-1), "split_seed must lie between 0 and"),
    (dict(n_models=0), "n_models must lie between 1 and"),
    (dict(validation=1.0), "validation must lie strictly between 0 and 1"),
    (dict(standardize="tidy"), "standardize"),
    (dict(random_state="7"), "random_state must be None, a whole number or a numpy RandomState"),
])
def test_refused_parameters(esol60, params, words):
    smiles, y = esol60
    with pytest.raises(ValueError, match=words):
        tarnel.TarnelRegressor(**params).fit(smiles, y)


def test_explain_splits_the_prediction_over_the_atoms(fitted, esol60):
    if not hasattr(fitted._model(), "explain"):
        pytest.skip("this build has no explainer")
    from rdkit import Chem

    smiles = "CC(=O)Nc1ccc(O)cc1"
    explanation = fitted.explain(Chem.MolFromSmiles(smiles))
    assert explanation.atoms.shape == (11,)
    total = explanation.baseline + explanation.logp + explanation.atoms.sum()
    assert explanation.prediction == pytest.approx(total, abs=1e-3)
    # Explanations are of the networks: with the trees head (the default) the
    # model's prediction also holds the trees' share, without it they agree.
    networks = tarnel.TarnelRegressor(**QUICK, trees_head=0).fit(*esol60)
    assert networks.explain(smiles).prediction == pytest.approx(networks.predict([smiles])[0], abs=1e-12)
    with pytest.raises(ValueError, match="molecule 0: cannot parse SMILES"):
        fitted.explain("C1CC")


def test_descriptor_inputs_predict_and_explain_as_trained(esol60):
    from rdkit import Chem

    smiles, y = esol60
    model = tarnel.TarnelRegressor(**QUICK, trees_head=0, descriptor_inputs=1).fit(smiles, y)
    plain = tarnel.TarnelRegressor(**QUICK, trees_head=0).fit(smiles, y)
    assert not np.allclose(model.predict(smiles[:5]), plain.predict(smiles[:5]))
    if not hasattr(model._model(), "explain"):
        return
    # A molecule given as a Mol gets its descriptors as its SMILES does; they sit in the baseline.
    for given in (smiles[3], Chem.MolFromSmiles(smiles[3])):
        explanation = model.explain(given)
        assert explanation.prediction == pytest.approx(model.predict([smiles[3]])[0], abs=1e-12)
        total = explanation.baseline + explanation.logp + explanation.atoms.sum()
        assert explanation.prediction == pytest.approx(total, abs=1e-9)
