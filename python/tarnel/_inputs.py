"""What an estimator accepts as X: SMILES strings, RDKit molecules, or a table."""

import numbers

import numpy as np


def _is_table(X):
    return hasattr(X, "columns") and hasattr(X, "iloc")


def _mol_block(mol):
    # A connection table keeps the molecule's atom order (which the network's
    # child slots follow) and its hydrogens; a SMILES written from it would not.
    # Its title line is the molecule's name: a name holding line ends would
    # shift the table's lines, so the table is written without it.
    from rdkit import Chem

    unnamed = Chem.Mol(mol)
    if unnamed.HasProp("_Name"):
        unnamed.ClearProp("_Name")
    return Chem.MolToMolBlock(unnamed)


def molecule_texts(X, smiles_col):
    """Per molecule of X its text (a SMILES, or a connection table for an
    RDKit molecule), whether it is a connection table, and the reason when it
    is neither (else None)."""
    if _is_table(X):
        if smiles_col not in X.columns:
            raise ValueError(f"X has no column {smiles_col!r} (smiles_col); columns: {list(X.columns)}")
        items = list(X[smiles_col])
    elif isinstance(X, (str, bytes)):
        raise ValueError("X must be a sequence of molecules, not a single string")
    else:
        array = np.asarray(X, dtype=object)
        if array.ndim == 2 and array.shape[1] == 1:
            array = array[:, 0]  # a one-column table from a pipeline step
        if array.ndim != 1:
            raise ValueError(f"X must be one molecule per row; got an array of shape {array.shape}")
        items = list(array)
    texts, blocks, reasons = [], [], []
    for item in items:
        block, reason = False, None
        if isinstance(item, str):
            text = item
        elif item is None or (isinstance(item, numbers.Real) and np.isnan(item)):
            text, reason = "", "no molecule"
        elif type(item).__name__ == "Mol" and type(item).__module__.startswith("rdkit"):
            text, block = _mol_block(item), True
        else:
            text, reason = "", f"not a SMILES string or RDKit Mol ({type(item).__name__})"
        texts.append(text)
        blocks.append(block)
        reasons.append(reason)
    return texts, blocks, reasons


def logp_values(X, logp):
    """The logP column of X that the estimator's `logp` names, or None when
    logP is computed from the structure."""
    if logp is None or logp == "crippen":
        return None
    if not isinstance(logp, str):
        raise ValueError(f"logp must be 'crippen' or the name of a column of X, not {logp!r}")
    if not _is_table(X):
        raise ValueError(f"logp={logp!r} names a column, so X must be a table (a pandas DataFrame)")
    if logp not in X.columns:
        raise ValueError(f"X has no column {logp!r} (logp); columns: {list(X.columns)}")
    try:
        values = np.asarray(X[logp], dtype=np.float64)
    except (TypeError, ValueError) as error:
        raise ValueError(f"column {logp!r} (logp) is not numeric: {error}") from None
    return values


def row_statuses(reasons, statuses):
    """Per row "ok" or why the row was not used: the reason found here (not a
    molecule at all), else the library's."""
    return [reason or status for reason, status in zip(reasons, statuses)]


def predicted(status):
    """Whether a prediction's status says it has a value ("ok", or "ok; "
    and what the model could not see)."""
    return status == "ok" or status.startswith("ok;")
