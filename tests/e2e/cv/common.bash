# Shared by the tarnelCV test scripts: sourced with BUILD_DIR and SOURCE_DIR
# as $1 and $2. Gives CV (the tool), FAKE (the stand-in trainer), WORK (a
# fresh experiment directory, removed at exit) and small assertions.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
CV=$BUILD_DIR/tarnelCV
FAKE=$SOURCE_DIR/tests/e2e/cv/fake_tarnelTrain
[ -x "$CV" ] || { echo "tarnelCV not built at $CV"; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tarnelcv-test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() { echo "FAIL: $*" >&2; exit 1; }
# expect_status WANT command...: runs it, output to last.out, checks the status.
expect_status() {
  local want=$1; shift
  local got=0
  "$@" > last.out 2>&1 || got=$?
  [ "$got" -eq "$want" ] || { cat last.out >&2; fail "'$*' gave status $got, expected $want"; }
}
expect_output() { grep -qF -- "$1" last.out || { cat last.out >&2; fail "output lacks: $1"; }; }
# write_data NAME T0 T1 ...: a data set file of one-atom molecules with these targets.
write_data() {
  local name=$1; shift
  mkdir -p data
  printf '%s\n' "$@" | awk -v n=$# 'BEGIN { print n } {
    printf "mol%d\nconverted\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n", NR - 1
    printf "    0.0000    0.0000    0.0000 C   0  0  0  0  0\nM  END\nmol%d %s 0\n", NR - 1, $1
  }' > "data/$name"
}
# make_data NAME N: N molecules; molecule i's target is i / 10, as the
# stand-in trainer writes it to logTP.
make_data() { write_data "$1" $(awk -v n="$2" 'BEGIN { for (i = 0; i < n; ++i) printf "%g ", i / 10 }'); }
# esol_head N FILE: the first N molecules of the bundled ESOL data set as a data set file.
esol_head() {
  awk -v n="$1" 'NR == 1 { next } { rec = rec $0 "\n" }
    /^M  END/ { getline; rec = rec $0 "\n"; out = out rec; rec = ""; if (++c == n) exit }
    END { printf "%d\n%s", c, out }' "$SOURCE_DIR/data/esol.dat" > "$2"
}
