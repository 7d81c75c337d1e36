"""Calls from many Python threads at once give what the same calls give one
after another (the library runs them with the interpreter's lock released)."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

# Good molecules and ones the chemistry library refuses with a logged reason.
BATCH = ["CCO", "C1CC(", "c1ccccc1O", "N(=O)(=O)(=O)C", "CCCCCCCCN", "c1cccc1", "", "ClCCl"]


def _predict(model):
    mean, std = model.predict(BATCH, return_std=True)
    return np.concatenate([mean, std])


def _explain(model):
    e = model.explain("CCO")
    return np.concatenate([[e.prediction, e.baseline, e.logp, e.spread], e.atoms])


def test_eight_threads_equal_a_serial_run(fitted):
    jobs = [_predict]
    if hasattr(fitted._model(), "explain"):
        jobs.append(_explain)
    fitted.set_params(errors="ignore")
    try:
        serial = [job(fitted) for job in jobs]
        calls = [jobs[i % len(jobs)] for i in range(800)]
        with ThreadPoolExecutor(max_workers=8) as pool:
            results = list(pool.map(lambda job: job(fitted), calls))
    finally:
        fitted.set_params(errors="raise")
    for job, result in zip(calls, results):
        assert np.array_equal(result, serial[jobs.index(job)], equal_nan=True), job.__name__
