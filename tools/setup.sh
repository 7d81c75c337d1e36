#!/usr/bin/env bash
# Installs every system package the project builds or runs with (Debian).
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
pkgs=(cmake g++ make libgtest-dev googletest
      librdkit-dev libboost-dev libcairo2-dev libxgboost-dev
      gnuplot-nox fonts-dejavu-core
      slurm-wlm munge
      clang libclang-rt-14-dev
      valgrind time
      python3-dev pybind11-dev python3-pybind11 python3-setuptools python3-pip python3-venv
      python3-numpy python3-pandas python3-sklearn python3-rdkit python3-pytest
      python3-xgboost  # bench/reference_trees.py only
      chromium)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
