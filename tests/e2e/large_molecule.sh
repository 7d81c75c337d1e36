#!/usr/bin/env bash
# A chain of 3000 carbons, within the record limits, is predicted and trained
# on in memory that grows with its atoms and bonds (per-root tables of every
# (root, node) pair took about 3 GB for it).
set -euo pipefail
build=$1 source=$2
source "$(dirname "$0")/scratch.bash"
copy_tiny
[ -x /usr/bin/time ] || { echo "SKIP: /usr/bin/time is missing (tools/setup.sh installs it)"; exit 77; }

chain() {  # atoms: one record of a carbon chain
  awk -v n="$1" 'BEGIN {
    print "chain" n; print "  handmade"; print ""
    printf "%d %d  0  0  0  0  0  0  0  0999 V2000\n", n, n - 1
    for (i = 0; i < n; i++) printf "    %.4f    0.0000    0.0000 C   0  0  0  0  0\n", i * 1.5
    for (i = 1; i < n; i++) printf "%d %d  1  0  0  0\n", i, i + 1
    print "M  END"; print "chain" n " -3.0 2.0" }'
}
{ echo 1; chain 3000; } > data/chain.dat
{ echo 7; tail -n +2 data/tiny.dat; chain 3000; } > data/with_chain.dat
limit_kb=400000

"$build/tarnelTrain" -d tiny.dat -t fx -f 0 -m 0 -tsval > train.log 2>&1 || { tail -n 3 train.log; fail "training"; }
/usr/bin/time -f %M -o predict.rss "$build/tarnelPredict" -i data/chain.dat -md test/fx -f 0 -m 0 > predict.log 2> predict.err ||
  fail "prediction: $(tail -n 2 predict.err)"
[ "$(tail -n 1 predict.rss)" -lt $limit_kb ] || fail "prediction peaked at $(tail -n 1 predict.rss) kB"

echo "4 0 1 2 6" > test/fx/fold0/train
/usr/bin/time -f %M -o train.rss "$build/tarnelTrain" -d with_chain.dat -t fx -f 0 -m 0 -tsval > train2.log 2> train2.err ||
  fail "training with the chain: $(tail -n 2 train2.err)"
[ "$(tail -n 1 train.rss)" -lt $limit_kb ] || fail "training peaked at $(tail -n 1 train.rss) kB"
echo "large molecule: prediction $(tail -n 1 predict.rss) kB, training $(tail -n 1 train.rss) kB"
