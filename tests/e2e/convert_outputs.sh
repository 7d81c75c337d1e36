#!/usr/bin/env bash
# tarnelConvert: what it prints on standard output must arrive. Skipped when
# tarnelConvert is not built (no RDKit).
set -euo pipefail
convert=$1/tarnelConvert
[ -x "$convert" ] || { echo "tarnelConvert not built: skipped"; exit 77; }
status=0
"$convert" --help > /dev/full 2> err || status=$?
[ $status -eq 1 ] || { echo "--help into a full disk gave status $status"; exit 1; }
grep -q "CANNOT WRITE standard output: No space left on device" err || { cat err; exit 1; }
"$convert" --help > /dev/null
echo "convert_outputs: ok"
