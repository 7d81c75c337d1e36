"""TarnelClassifier: labels of any two values, multi-label y with gaps, the
probabilities, logits and labels agreeing, model selection and pickling."""

import pickle

import numpy as np
import pytest
from sklearn.base import clone
from sklearn.model_selection import cross_val_score

import tarnel
from conftest import QUICK


@pytest.fixture(scope="session")
def labels_model(ames60):
    return tarnel.TarnelClassifier(**QUICK).fit(*ames60)


@pytest.fixture(scope="session")
def multi_label_model(tox60):
    return tarnel.TarnelClassifier(**QUICK).fit(*tox60)


def test_labels_of_any_two_values(labels_model, ames60):
    smiles, y = ames60
    named = np.where(y == 1, "positive", "negative")
    model = tarnel.TarnelClassifier(**QUICK).fit(smiles, named)
    assert list(model.classes_) == ["negative", "positive"]
    # The second class in sorted order is the model's class 1: the same model
    # as the one trained on the 0/1 labels.
    assert np.array_equal(model.predict_proba(smiles), labels_model.predict_proba(smiles))
    assert np.array_equal(model.predict(smiles), np.where(labels_model.predict(smiles) == 1, "positive", "negative"))


@pytest.mark.parametrize("fixture, rows", [("labels_model", "ames60"), ("multi_label_model", "tox60")])
def test_probabilities_logits_and_labels_agree(fixture, rows, request):
    model = request.getfixturevalue(fixture)
    smiles = request.getfixturevalue(rows)[0]
    proba, logit, labels = model.predict_proba(smiles), model.decision_function(smiles), model.predict(smiles)
    # One label: both classes' probabilities; several: each label's of 1.
    pairs = [proba] if fixture == "labels_model" else [np.column_stack([1 - p, p]) for p in proba.T]
    logits = logit.reshape(len(smiles), -1)
    assert len(pairs) == logits.shape[1] == (1 if fixture == "labels_model" else 3)
    for j, pair in enumerate(pairs):
        assert pair.shape == (len(smiles), 2)
        assert np.allclose(pair.sum(axis=1), 1.0, rtol=0, atol=1e-15) and ((pair > 0) & (pair < 1)).all()
        # predict_proba is the sigmoid of decision_function, and a label is
        # class 1 exactly where the logit is positive.
        assert np.allclose(1 / (1 + np.exp(-logits[:, j])), pair[:, 1], rtol=1e-12, atol=0)
        chosen = labels if fixture == "labels_model" else labels[:, j]
        assert np.array_equal(chosen == 1, logits[:, j] > 0)


def test_explanations_are_of_the_seed_models_mean_logit(tox60):
    if not hasattr(tarnel._tarnel.Model, "explain"):
        pytest.skip("this build has no explainer")
    # Explanations are of the networks: a model without the trees head.
    networks = tarnel.TarnelClassifier(**QUICK, trees_head=0).fit(*tox60)
    smiles = tox60[0][:3]
    per_seed = networks._model().predict(smiles, [False] * 3, [], 1)[3]  # (molecules, seeds, labels)
    logits = np.log(per_seed) - np.log1p(-per_seed)
    # A seed model's probability is the mean of its kept epochs' probabilities
    # and its explanation the mean of their logits: close, not equal.
    for j, assay in enumerate(tox60[1].columns):
        for i, molecule in enumerate(smiles):
            explanation = networks.explain(molecule, target=assay)
            assert explanation.prediction == pytest.approx(logits[i, :, j].mean(), abs=0.02)
            assert np.abs(np.delete(logits[i].mean(axis=0), j) - explanation.prediction).min() > 0.02
            assert explanation.prediction == pytest.approx(
                explanation.baseline + explanation.logp + explanation.atoms.sum(), abs=1e-3)


def test_multi_label_shapes(multi_label_model, tox60):
    smiles, Y = tox60
    assert multi_label_model.target_names_ == list(Y.columns)
    assert list(multi_label_model.classes_) == [0, 1]
    assert (multi_label_model.predict(smiles).shape == multi_label_model.decision_function(smiles).shape
            == multi_label_model.predict_proba(smiles).shape == (60, 3))
    predicted = multi_label_model.predict(smiles)
    assert set(np.unique(predicted)) <= {0, 1}
    # The score is each label's accuracy over the molecules that have it.
    known = [~Y[c].isna().to_numpy() for c in Y.columns]
    assert multi_label_model.score(smiles, Y) == pytest.approx(np.mean(
        [np.mean(Y[c][k] == predicted[k, j]) for j, (c, k) in enumerate(zip(Y.columns, known))]), rel=1e-12)


@pytest.mark.parametrize("y, params, words", [
    (lambda y: y + (np.arange(len(y)) % 3 == 0), {}, "exactly two classes; y has 3"),
    (lambda y: np.zeros(len(y)), {}, "exactly two classes; y has 1"),
    (lambda y: np.linspace(0, 1, len(y)), {}, "Unknown label type"),
    (lambda y: np.column_stack([y, 2 * y]), {}, r"0, 1 or NaN \(missing\); it holds \[2.0\]"),
    (lambda y: y, dict(class_weight={0: 1, 1: 3}), "class_weight must be None or 'balanced'"),
])
def test_refused_labels(ames60, y, params, words):
    smiles, labels = ames60
    with pytest.raises(ValueError, match=words):
        tarnel.TarnelClassifier(**QUICK, **params).fit(smiles, y(labels))


def test_cross_val_score_roc_auc(ames60):
    smiles, y = ames60
    quick = dict(QUICK, n_models=1, n_epochs=5, eps_epoch=5)
    scores = cross_val_score(tarnel.TarnelClassifier(**quick), smiles, y, cv=tarnel.CVFolds(3), scoring="roc_auc")
    assert scores.shape == (3,) and ((scores >= 0) & (scores <= 1)).all()


def test_balanced_class_weight_reaches_training(labels_model, ames60):
    smiles, y = ames60
    weighted = tarnel.TarnelClassifier(**QUICK, class_weight="balanced").fit(smiles, y)
    assert not np.array_equal(weighted.predict_proba(smiles), labels_model.predict_proba(smiles))


def test_clone_pickle_save_and_load(labels_model, multi_label_model, ames60, tmp_path):
    smiles = ames60[0]
    for name, model in (("labels", labels_model), ("multi", multi_label_model)):
        expected = model.predict_proba(smiles)
        assert not hasattr(clone(model), "classes_")
        restored = pickle.loads(pickle.dumps(model))
        assert np.array_equal(np.asarray(restored.predict_proba(smiles)), np.asarray(expected))
        model.save(tmp_path / name)
        loaded = tarnel.load(tmp_path / name)
        assert isinstance(loaded, tarnel.TarnelClassifier)
        assert loaded.get_params() == model.get_params()
        assert np.array_equal(np.asarray(loaded.predict_proba(smiles)), np.asarray(expected))
