#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (coverage, AddressSanitizer, UBSan)
# and runs each for SECONDS on a copy of its seed corpus, all targets at once.
# Usage: tests/fuzz/run_fuzz.sh [SECONDS] [BUILD_DIR]
# Exit 0: no crash, hang, leak or out-of-memory; 1: a finding (the input is
# saved as BUILD_DIR/findings/<target>-*); 77: clang's fuzzer runtime missing.
set -euo pipefail
seconds=${1:-30}
source=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$source/build-fuzz}
targets=(fuzz_dataset fuzz_options fuzz_indexlist fuzz_weights fuzz_bound)

if ! command -v clang++ >/dev/null; then
  echo "clang++ not installed: fuzzing skipped"; exit 77
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' > "$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "clang's libFuzzer runtime (libclang-rt-14-dev) missing: fuzzing skipped"; exit 77
fi

CC=clang CXX=clang++ cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNEL_FUZZ=ON -DTARNEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "${TARNEL_FUZZ_JOBS:-8}" --target "${targets[@]}" >/dev/null

# Leaks are findings too; the readers print progress, which is muted (fd 1).
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/findings"
pids=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  (cd "$build" && "./$t" "$work" "$source/tests/fuzz/corpus/${t#fuzz_}" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=8192 -close_fd_mask=1 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$t-" > "$build/$t.log" 2>&1) &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=ok; else result=FINDING; status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' || echo "?")
  echo "$t: $result, $runs executions in ${seconds}s (log: $build/$t.log)"
  [ "$result" = ok ] || grep -m 20 -E 'ERROR|SUMMARY|runtime error|Test unit written' "$build/$t.log" || true
done
exit $status
