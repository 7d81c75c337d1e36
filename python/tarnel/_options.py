"""The estimator's parameters: the model options of the library's option
table (docs/options.md) and the training settings, each checked by its type."""

import inspect
import numbers

import numpy as np

from . import _tarnel

# One row per model option: key (of the options file), python, type ("int",
# "real" or "switch"), default, low, low_open, high, range, help.
OPTIONS = _tarnel.option_table()

# Estimator parameter -> options-file key.
OPTION_KEYS = {row["python"]: row["key"] for row in OPTIONS}

# The training and conversion settings, `tarnel train`'s defaults.
SETTINGS = [("n_models", 5), ("validation", 0.1), ("split_seed", 1), ("explicit_h", False), ("aromatic", False),
            ("standardize", "none"), ("logp", "crippen"), ("smiles_col", "smiles"), ("n_jobs", None),
            ("errors", "raise"), ("random_state", None)]

# Where the estimator's defaults differ from the table's: what `tarnel train`
# chooses (None), which trains a trees head (the estimator always has the
# molecules' SMILES, or writes them from mol blocks) over the wider
# descriptors, refit on the validation molecules, weighted three quarters for labels.
FRONT_DOOR_DEFAULTS = {"trees_head": None, "trees_features": None, "trees_weighted": None, "trees_refit": None}


def front_door_value(name, classification, chosen):
    """The value `tarnel train` gives an option left to its choice; `chosen`
    holds the options before it in the table, by parameter name, as chosen."""
    if name == "trees_head":
        return 1
    head = chosen["trees_head"] != 0
    if name == "trees_features":
        return 1 if head else 0
    if name == "trees_refit":  # per-seed learned trees do not refit
        return 1 if head and chosen["trees_learned"] == 0 else 0
    assert name == "trees_weighted"
    return 1 if head and classification and chosen["trees_alone"] == 0 else 0


def option_default(row):
    return FRONT_DOOR_DEFAULTS.get(row["python"], row["default"])


PARAMETERS = [(row["python"], option_default(row)) for row in OPTIONS] + SETTINGS


def boolean(name, value):
    """A Python (or NumPy) boolean; anything else, "no" included, is refused."""
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    raise ValueError(f"{name} must be True or False, not {value!r}")


def whole(name, value, low, high):
    """An integer, or a float with no fraction, between low and high."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise ValueError(f"{name} must be a whole number, not {value!r}")
    if not isinstance(value, numbers.Integral):
        if not float(value).is_integer():
            raise ValueError(f"{name} must be a whole number, not {value!r}")
    number = int(value)
    if not low <= number <= high:
        raise ValueError(f"{name} must lie between {low} and {high}, not {value!r}")
    return number


def seeds(seed, split_seed, random_state):
    """The seed of model 0 and of the validation split: seed and split_seed,
    or both random_state's (scikit-learn's convention) when it is given; a
    numpy RandomState gives one number drawn from it."""
    if random_state is None:
        return seed, split_seed
    if isinstance(random_state, numbers.Integral) and not isinstance(random_state, (bool, np.bool_)):
        value = whole("random_state", random_state, 0, 2**31 - 1)
    elif isinstance(random_state, np.random.RandomState):
        value = int(random_state.randint(0, 2**31 - 1))
    else:
        raise ValueError(f"random_state must be None, a whole number or a numpy RandomState, not {random_state!r}")
    return value, value


def real(name, value):
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise ValueError(f"{name} must be a number, not {value!r}")
    return float(value)


def option_value(row, value):
    """The value of one model option, checked by the table's type and range."""
    name = row["python"]
    if row["type"] == "switch":
        if isinstance(value, (bool, np.bool_)):
            return int(value)
        if isinstance(value, numbers.Integral) and int(value) in (0, 1):
            return int(value)
        raise ValueError(f"{name} ({row['key']}) must be True, False, 0 or 1, not {value!r}")
    if row["type"] == "int":
        number = whole(name, value, -2**31, 2**31 - 1)
    else:
        number = real(name, value)
    low, high = row["low"], row["high"]
    if not ((number > low if row["low_open"] else number >= low) and number <= high):
        raise ValueError(f"{name} ({row['key']}) must be {row['range']}, not {value!r}")
    return number


def suggestion(word, names=None):
    """" (did you mean X?)" for a misspelt parameter (of names, default the
    common ones), or ""."""
    near = _tarnel.option_suggestion(word, "python")
    if near:
        return near
    near = _tarnel.nearest_name(word, sorted(names) if names else [name for name, _ in PARAMETERS])
    return f" (did you mean {near}?)" if near else ""


def make_init(cls_name, extra=()):
    """An __init__ taking every parameter (and the class's own `extra`, as
    (name, default) pairs) by keyword, with the signature scikit-learn reads
    the parameters from."""
    parameters = PARAMETERS + list(extra)
    names = {name for name, _ in parameters}

    def __init__(self, **params):
        for name in params:
            if name not in names:
                raise TypeError(f"{cls_name}() got an unexpected keyword argument {name!r}{suggestion(name, names)}")
        for name, default in parameters:
            setattr(self, name, params.get(name, default))

    __init__.__signature__ = inspect.Signature(
        [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
        + [inspect.Parameter(name, inspect.Parameter.KEYWORD_ONLY, default=default) for name, default in parameters])
    return __init__


def options_doc():
    """The model options as docstring lines."""
    def default(row):
        value = option_default(row)
        return "None: tarnel train's choice" if value is None else value

    return "\n".join(f"        {row['python']}: {row['help']} (default {default(row)}; {row['range']}; "
                     f"options-file key {row['key']})" for row in OPTIONS)
