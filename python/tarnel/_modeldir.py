"""A trained model directory held as bytes, so an estimator can be pickled,
copied and saved without a directory that outlives it."""

import os
import shutil
import tempfile


def write_tree(files, path):
    """Writes the files ({relative path: bytes}) into the new directory path (refused if it exists,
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
