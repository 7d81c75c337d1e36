"""A model trained in Python is the model `tarnel train` makes from the same
rows (one target, several with gaps, labels), each side predicts the other's
model bit for bit, and cross_val_score on tarnel's folds is `tarnel cv`."""

import csv

import numpy as np
import pandas as pd
import pytest
from sklearn.model_selection import cross_val_score

import tarnel
from tarnel import _tarnel
from conftest import QUICK


def write_csv(path, smiles, y):
    """The rows as a CSV: the column logS for a vector y, a DataFrame's own
    columns (an empty cell for NaN) otherwise."""
    table = pd.DataFrame({"logS": y}) if np.ndim(y) == 1 else y
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["smiles", *table.columns])
        for s, values in zip(smiles, table.itertuples(index=False)):
            out.writerow([s, *("" if np.isnan(v) else repr(float(v)) for v in values)])
    return list(table.columns)


def read_predictions(path, names=("",)):
    """The prediction column, or one prediction_<name> column per target."""
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    columns = ["prediction"] if len(names) == 1 else [f"prediction_{n}" for n in names]
    return np.array([[float(row[c]) for c in columns] for row in rows])


def means(model, smiles):
    """Per molecule and target the mean over the seeds: the value, or the
    probability of class 1."""
    if isinstance(model, tarnel.TarnelClassifier):
        proba = model.predict_proba(smiles)
        return proba[:, 1:] if model.targets_1d_ else proba
    return model.predict(smiles).reshape(len(smiles), -1)


# The model's extension switches: the defaults (on but parent_bond), the
# original model (all off), and a mixture; then several targets with gaps,
# labels (also with their probabilities calibrated) and several labels with gaps.
CASES = {
    "defaults": (tarnel.TarnelRegressor, {}, "esol60"),
    "original": (tarnel.TarnelRegressor, dict(child_sums=0, atom_inputs=0, adam=0, linear_output=0), "esol60"),
    "mixed": (tarnel.TarnelRegressor, dict(parent_bond=1, linear_output=0), "esol60"),
    "two targets": (tarnel.TarnelRegressor, {}, "esol_two_targets"),
    "labels": (tarnel.TarnelClassifier, {}, "ames60"),
    # (half of the rows validate: enough of each class to fit the scaling on)
    "calibrated labels": (tarnel.TarnelClassifier, dict(calibrate_probabilities=1, validation=0.5), "ames60"),
    "three labels": (tarnel.TarnelClassifier, dict(class_weight="balanced"), "tox60"),
}


@pytest.mark.parametrize("cls, params, rows", CASES.values(), ids=CASES.keys())
def test_python_and_command_line_make_and_read_the_same_model(cls, params, rows, request, tmp_path, tarnel_cli):
    smiles, y = request.getfixturevalue(rows)
    fitted = cls(**QUICK, **params).fit(smiles, y)
    csv_path = tmp_path / "rows.csv"
    names = write_csv(csv_path, smiles, y)
    options = tmp_path / "options"
    options.write_text(_tarnel.options_text(fitted.manifest_["options"]))
    task = ["--task", "classification"] if cls is tarnel.TarnelClassifier else []
    balance = ["--balance"] if params.get("class_weight") == "balanced" else []
    targets = [flag for name in names for flag in ("--target-col", name)]
    tarnel_cli("train", csv_path, "-o", tmp_path / "cli.model", *targets, *task, *balance,
               "--models", QUICK["n_models"], "--validation", fitted.validation, "--options", options)
    expected = means(fitted, smiles)
    cli = tarnel.load(tmp_path / "cli.model")
    assert type(cli) is cls and cli.get_params() == fitted.get_params()
    assert np.array_equal(means(cli, smiles), expected)

    fitted.save(tmp_path / "py.model")
    tarnel_cli("predict", tmp_path / "py.model", csv_path, "-o", tmp_path / "out.csv")
    assert np.array_equal(read_predictions(tmp_path / "out.csv", names), expected)


def test_defaults_are_tarnel_trains(esol60, tmp_path, tarnel_cli):
    # Every option but the training's length is left to each side's defaults.
    smiles, y = esol60
    rows = tmp_path / "rows.csv"
    write_csv(rows, smiles, y)
    options = tmp_path / "options"
    options.write_text("nEpochs 2\nepsEpoch 2\n")
    tarnel_cli("train", rows, "-o", tmp_path / "cli.model", "--target-col", "logS", "--options", options)
    cli = tarnel.load(tmp_path / "cli.model")
    assert cli.get_params() == tarnel.TarnelRegressor(n_epochs=2, eps_epoch=2).get_params()


def test_cross_val_score_is_tarnel_cv(cno_rows, tmp_path, tarnel_cli):
    if not tarnel_cli.has("cv"):
        pytest.skip("this build's tarnel has no cv command")
    smiles, y = cno_rows
    rows = tmp_path / "rows.csv"
    write_csv(rows, smiles, y)
    model = tarnel.TarnelRegressor(**QUICK)
    options = tmp_path / "options"
    options.write_text(_tarnel.options_text(model._model_options()))
    tarnel_cli("cv", rows, "--target-col", "logS", "--models", QUICK["n_models"], "--options", options,
               "-k", 3, "--seed", 4, "--no-plots", "-o", tmp_path / "cv")

    predictions = np.full(len(y), np.nan)

    def recording_score(estimator, X, y_test):
        predictions[X.index] = estimator.predict(X)
        return 0.0

    table = pd.DataFrame({"smiles": smiles})
    cross_val_score(model.set_params(split_seed=4), table, y, cv=tarnel.CVFolds(3, seed=4),
                    scoring=recording_score)
    with open(tmp_path / "cv" / "report" / "predictions.csv", newline="") as f:
        cli = {int(r["index"]): float(r["predicted"]) for r in csv.DictReader(f)}
    assert sorted(cli) == list(range(len(y)))
    assert np.array_equal(predictions, [cli[i] for i in range(len(y))])

    # The estimator's own cross-validation is the command's, report and all.
    result = model.cross_validate(smiles, y, tmp_path / "py", n_splits=3)
    assert (result["molecules"], result["tested"], result["left_out"]) == (len(y), len(y), [])
    for name in ("predictions.csv", "metrics.csv"):
        assert (tmp_path / "py" / "report" / name).read_bytes() == (tmp_path / "cv" / "report" / name).read_bytes()


@pytest.mark.parametrize("model, rows", [("fitted", "esol60"), ("two_targets", "esol_two_targets")])
def test_predict_interval_is_tarnel_predicts_lower_and_upper(model, rows, request, tmp_path, tarnel_cli):
    fitted = request.getfixturevalue(model)
    smiles, y = request.getfixturevalue(rows)
    csv_path = tmp_path / "rows.csv"
    names = write_csv(csv_path, smiles, y)
    fitted.save(tmp_path / "py.model")
    columns = [""] if np.ndim(y) == 1 else [f"_{name}" for name in names]
    # 60 rows give 6 validation molecules: enough for 50 %, too few for 90 %
    # (each target is calibrated on those of its validation molecules that have
    # it), where the cells are empty and Python gives NaN.
    for coverage, finite in ((0.5, True), (0.9, False)):
        tarnel_cli("predict", tmp_path / "py.model", csv_path, "-o", tmp_path / "out.csv", "--coverage", coverage)
        with open(tmp_path / "out.csv", newline="") as f:
            table = list(csv.DictReader(f))
        lower, upper = (bound.reshape(len(smiles), -1) for bound in fitted.predict_interval(smiles, coverage=coverage))
        for bound, name in ((lower, "lower"), (upper, "upper")):
            cells = [[float(r[name + c] or "nan") for c in columns] for r in table]
            assert np.array_equal(bound, cells, equal_nan=True)
        assert np.all(np.isfinite(upper[:, 0])) == finite
    with pytest.raises(_tarnel.TarnelError, match="between 0 and 1"):
        fitted.predict_interval(smiles, coverage=1.0)


def test_domain_and_statuses_are_tarnel_predicts(fitted, esol60, tmp_path, tarnel_cli):
    smiles, y = esol60
    # A 200-carbon chain has the fingerprint bits of a short one, but not its
    # descriptor; then what the model cannot see, and a salt of an element it
    # never saw.
    new = smiles[:5] + ["C" * 200, "C1CC(", "c1ccccc1[Se]C", "C[C@H](N)C(=O)O", "[13CH3]CO", "CC(=O)[O-].[Na+]"]
    rows = tmp_path / "rows.csv"
    write_csv(rows, new, [0.0] * len(new))
    fitted.save(tmp_path / "py.model")
    tarnel_cli("predict", tmp_path / "py.model", rows, "-o", tmp_path / "out.csv")
    with open(tmp_path / "out.csv", newline="") as f:
        table = list(csv.DictReader(f))
    got = fitted.domain(new)
    number = lambda text: float(text) if text else np.nan
    assert np.array_equal(got.similarity, [number(r["similarity"]) for r in table], equal_nan=True)
    assert np.array_equal(got.distance, [number(r["descriptor_distance"]) for r in table], equal_nan=True)
    assert list(got.inside) == [r["domain"] == "in" for r in table]
    assert got.similarity[5] > 0.5 and not got.inside[5]
    assert np.isnan(got.distance[6]) and not got.inside[6]
    fitted.set_params(errors="ignore")
    try:
        mean, statuses = fitted.predict(new, return_status=True)
    finally:
        fitted.set_params(errors="raise")
    assert statuses == [r["status"] for r in table]
    assert statuses[8:10] == ["ok; stereo ignored", "ok; isotopes ignored"] and np.isfinite(mean[8:10]).all()
    assert "largest-fragment" in statuses[10] and np.isnan(mean[10])
