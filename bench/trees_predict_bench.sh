#!/usr/bin/env bash
# tarnel predict throughput without the trees head, with it over the original
# descriptors and over the wider ones, side by side: three model directories of
# the defaults (5 seed models, a few epochs, since the epochs do not change
# prediction cost) on ESOL, then AqSolDB's molecules predicted by each, ROUNDS
# times interleaved; prints molecules per second and each best round's ratio to
# the networks alone.
#
# Usage: bench/trees_predict_bench.sh BUILD_DIR WORK_DIR [JOBS (6)] [ROUNDS (3)]
set -euo pipefail
source "$(dirname "$0")/predict_throughput.bash"
predictThroughput "$(cd "$1" && pwd)" "$2" "${3:-6}" "${4:-3}" \
  "--trees-head 0" "--trees-head 1 --trees-features 0" "--trees-head 1 --trees-features 1"
