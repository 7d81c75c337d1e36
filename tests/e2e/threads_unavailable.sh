#!/usr/bin/env bash
# A system that starts no more threads for this user (ulimit -u) and -j far
# above the cores: train and predict finish with the numbers one thread gives.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel
# The limit binds only an unprivileged user; as root the runs go to nobody.
if [ "$(id -u)" = 0 ]; then
  command -v setpriv > /dev/null || { echo "setpriv not found"; exit 77; }
  limited() { setpriv --reuid=65534 --regid=65534 --clear-groups bash -c 'ulimit -u 1 && "$@"' limited "$@"; }
  chmod 755 "$work"
  mkdir out && chown 65534:65534 out
  # A build under a directory only root may enter (a clone in mktemp -d) is out of nobody's reach.
  setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$T" ||
    { echo "SKIPPED: the unprivileged user cannot reach $T"; exit 77; }
else
  limited() { bash -c 'ulimit -u 1 && "$@"' limited "$@"; }
  mkdir out
fi
# The sanitizer's leak check needs a thread of its own at exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

quick_training_input
train() { "$T" train data.csv --target-col "measured log solubility in mols per litre" --options short --models 3 "$@"; }
train -j 1 -o out/serial 2> serial.err || { cat serial.err; fail "train -j 1"; }
limited "$T" train data.csv --target-col "measured log solubility in mols per litre" --options short --models 3 \
  -j 4096 -o out/limited 2> limited.err || { cat limited.err; fail "train with no threads to be had"; }
for k in 0 1 2; do
  for f in MNN0 MNN1 ONN0 ONN1 bound; do
    cmp -s "out/serial/fold0/model$k/$f" "out/limited/fold0/model$k/$f" || fail "model $k $f differs"
  done
done

"$T" predict out/serial data.csv -o out/serial.csv -j 1 2> /dev/null || fail "predict -j 1"
limited "$T" predict out/serial data.csv -o out/limited.csv -j 4096 2> limited.err ||
  { cat limited.err; fail "predict with no threads to be had"; }
cmp -s out/serial.csv out/limited.csv || fail "predictions differ"
echo "ok"
