"""A trained model directory held as bytes, so an estimator can be pickled,
copied and saved without a directory that outlives it."""

import os
import shutil
import tempfile


def read_tree(path):
    """Every file under path, as {relative path: bytes}, in sorted order."""
    files = {}
    for root, dirs, names in os.walk(path):
        dirs.sort()
        for name in sorted(names):
            full = os.path.join(root, name)
            files[os.path.relpath(full, path)] = _read(full)
    return files


def _read(path):
    with open(path, "rb") as f:
        return f.read()


def write_tree(files, path):
    """Writes the files into the new directory path (refused if it exists,
    so a save never mixes with an older model)."""
    os.makedirs(path)
    for relative, data in files.items():
        parts = relative.split(os.sep)
        if os.path.isabs(relative) or ".." in parts:
            raise ValueError(f"model file {relative!r} would leave the model directory")
        full = os.path.join(path, relative)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)


class ScratchDirectory:
    """A private temporary directory removed when the object goes."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="tarnel-")

    def __del__(self):
        shutil.rmtree(self.path, ignore_errors=True)
