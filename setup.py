"""Builds the Python module `tarnel` with the project's CMake.

    pip install --no-build-isolation .

compiles the extension tarnel._tarnel (and the libraries it links) in
build-python/ and installs it with the package in python/tarnel/.
"""

import os
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def _version():
    with open(os.path.join(ROOT, "tools", "tarnel", "Version.h"), encoding="utf-8") as f:
        return re.search(r'"([0-9][^"]*)"', f.read()).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.join(ROOT, "build-python")
        jobs = os.environ.get("TARNEL_BUILD_JOBS", "4")
        subprocess.check_call(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                               "-DTARNEL_TESTS=OFF", f"-DPython_EXECUTABLE={sys.executable}"])
        subprocess.check_call(["cmake", "--build", build, "--target", "_tarnel", "-j", jobs])
        built = os.path.join(build, "python", "tarnel", os.path.basename(self.get_ext_filename(ext.name)))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        self.copy_file(built, target)


setup(
    name="tarnel",
    version=_version(),
    description="Molecular property prediction with a recursive graph network",
    packages=["tarnel"],
    package_dir={"": "python"},
    ext_modules=[CMakeExtension("tarnel._tarnel")],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy", "scikit-learn"],
    zip_safe=False,
)
