#!/usr/bin/env bash
# Three epochs on the six-molecule fixture give exactly the independently
# computed vocabulary, child-slot count, training log and weight files.
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source/tests/data/tiny/." "$work/"
chmod -R u+w "$work"
cd "$work"
"$build/tarnelTrain" -d tiny.dat -t fx -f 0 -m 0 -tsval > train.log
dir=test/fx/fold0/model0
cmp "$dir/totalAtoms" expected/init/totalAtoms
cmp "$dir/MAX_CHILDREN" expected/init/MAX_CHILDREN
cmp "$dir/logError" expected/logError
for f in MNN0 MNN1 MNN2 ONN0 ONN1 ONN2; do
  # Same words; numbers equal to 1e-9 relative.
  paste -d ' ' <(tr -s ' \n' '\n\n' < "$dir/$f" | grep .) <(tr -s ' \n' '\n\n' < "expected/$f" | grep .) |
    awk -v file="$f" '{ a = $1 + 0; b = $2 + 0; d = a - b; if (d < 0) d = -d; s = (b < 0 ? -b : b);
      if (d > 1e-9 * (s > 1e-300 ? s : 1)) { print file ": word " NR ": " $1 " vs " $2; bad = 1 } }
      END { exit bad }'
  [ "$(wc -w < "$dir/$f")" = "$(wc -w < "expected/$f")" ] || { echo "$f: word count differs"; exit 1; }
done
echo "fixture matches"
