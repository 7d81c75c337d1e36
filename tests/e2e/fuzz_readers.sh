#!/usr/bin/env bash
# Short libFuzzer run of every input reader (TARNEL_FUZZ_SECONDS each, default
# 20, all at once); skipped (77) when clang's fuzzer runtime is missing.
set -euo pipefail
build=$1 source=$2
exec bash "$source/tests/fuzz/run_fuzz.sh" "${TARNEL_FUZZ_SECONDS:-20}" "$build/fuzz"
