#!/usr/bin/env bash
# valgrind memcheck on one training run (-tsval, three epochs on six
# molecules) one prediction with its model and one refused prediction: no errors and no leaks of any
# kind. The sanitizer build cannot run under valgrind, so this builds its own
# optimised copy with debug information (BUILD_DIR/valgrind). Skipped (77)
# without valgrind.
set -euo pipefail
build=$1 source=$2
command -v valgrind >/dev/null || { echo "valgrind not installed: skipped"; exit 77; }
vbuild=$build/valgrind
env -u CXXFLAGS -u LDFLAGS cmake -S "$source" -B "$vbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNEL_SANITIZE=OFF -DTARNEL_TESTS=OFF >/dev/null
cmake --build "$vbuild" -j "${TARNEL_VALGRIND_JOBS:-4}" --target tarnelTrain tarnelPredict >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source/tests/data/tiny/data" "$source/tests/data/tiny/test" "$work/"
chmod -R u+w "$work"
cd "$work"
memcheck=(valgrind --tool=memcheck --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all
          --error-exitcode=3 --track-origins=yes)
status=0
"${memcheck[@]}" --log-file=train.vg "$vbuild/tarnelTrain" -d tiny.dat -t fx -f 0 -m 0 -tsval > train.log || status=$?
"${memcheck[@]}" --log-file=predict.vg "$vbuild/tarnelPredict" -i data/tiny.dat -md test/fx -f 0 -m 0 \
  > predict.log || status=$?
# A refused run unwinds through the error path: status 1, and still no leak.
mv test/fx/fold0/model0/MNN0 test/fx/fold0/model0/MNN0.away
refused=0
"${memcheck[@]}" --log-file=refused.vg "$vbuild/tarnelPredict" -i data/tiny.dat -md test/fx -f 0 -m 0 \
  > refused.log 2> refused.err || refused=$?
[ "$refused" = 1 ] || { echo "the refused prediction ended with status $refused"; cat refused.vg; status=1; }
for run in train predict refused; do
  echo "== $run"
  grep -E 'in use at exit|total heap usage|definitely lost|indirectly lost|possibly lost|still reachable|All heap blocks|ERROR SUMMARY' "$run.vg" |
    sed 's/^==[0-9]*== *//'
done
[ "$status" = 0 ] || { echo "memcheck reported errors or leaks (status $status)"; cat train.vg predict.vg refused.vg; exit 1; }
