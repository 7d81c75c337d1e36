#!/usr/bin/env bash
# Broken inputs for both programs, end to end, from one table. Each case starts
# from a copy of a trained six-molecule model, breaks one thing, runs one
# program under `timeout 20` and must end with status 1, its message on
# standard error, no sanitizer report, and -- unless the case says the run's
# own job is to write the directory -- the model directory exactly as it was.
# Tests run as root in CI, where permissions stop nothing: an unwritable
# directory is a path whose parent is a regular file.
set -uo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base=$work/base
mkdir -p "$base"
cp -r "$source/tests/data/tiny/data" "$source/tests/data/tiny/test" "$base/"
chmod -R u+w "$base"
(cd "$base" && "$build/tarnelTrain" -d tiny.dat -t fx -f 0 -m 0 -tsval > train.log 2>&1) ||
  { echo "FAIL: the reference training run failed"; cat "$base/train.log"; exit 1; }
model=test/fx/fold0/model0
kept=$(head -n 1 "$base/$model/models")

# --- helpers the mutations use (run inside the case directory)
truncate_at() {  # file, fraction of its bytes to keep
  local size; size=$(wc -c < "$1")
  head -c "$(awk -v s="$size" -v f="$2" 'BEGIN { printf "%d", s * f }')" "$1" > "$1.cut" && mv "$1.cut" "$1"
}
replace_first() {  # file, text, replacement (literal)
  python3 - "$@" <<'EOF'
import sys
path, old, new = sys.argv[1:4]
text = open(path).read()
assert old in text, f"{old!r} not in {path}"
open(path, "w").write(text.replace(old, new, 1))
EOF
}
set_line() { printf '%s\n' "$2" > "$1"; }
option() {  # key, value: replace the key's line of the model's options
  sed -i "s/^$1 .*/$1 $2/" "$model/myOptions"
}

T="tarnelTrain -d tiny.dat -t fx -f 0 -m 0 -tsval"
P="tarnelPredict -i data/tiny.dat -md test/fx -f 0 -m 0"
D=data/tiny.dat
M=$model

# name | program and arguments | mutation | expected text on standard error | keep (model dir unchanged) or write
cases=$(cat <<EOF
dataset missing|$T|rm $D|CANNOT OPEN DATASET tiny.dat|keep
dataset count not a number|$T|replace_first $D 6 six|expected the number of molecules|keep
dataset truncated at 3%|$T|truncate_at $D 0.03|tiny.dat: molecule 0|keep
dataset truncated at 12%|$T|truncate_at $D 0.12|tiny.dat: molecule 0|keep
dataset truncated at 21%|$T|truncate_at $D 0.21|tiny.dat: molecule|keep
dataset truncated at 30%|$T|truncate_at $D 0.30|tiny.dat: molecule|keep
dataset truncated at 39%|$T|truncate_at $D 0.39|tiny.dat: molecule|keep
dataset truncated at 48%|$T|truncate_at $D 0.48|tiny.dat: molecule|keep
dataset truncated at 57%|$T|truncate_at $D 0.57|tiny.dat: molecule|keep
dataset truncated at 66%|$T|truncate_at $D 0.66|tiny.dat: molecule|keep
dataset truncated at 75%|$T|truncate_at $D 0.75|tiny.dat: molecule|keep
dataset truncated at 84%|$T|truncate_at $D 0.84|tiny.dat: molecule|keep
dataset truncated at 93%|$T|truncate_at $D 0.93|tiny.dat: molecule 5|keep
dataset unknown element|$T|replace_first $D ' C ' ' Xx '|Unknown symbol Xx|keep
dataset bond to a missing atom|$T|replace_first $D '  9 10  1' '  9 77  1'|between 1 and 10, found 77|keep
dataset bond to itself|$T|replace_first $D '  9 10  1' '  9  9  1'|joins atom 9 to itself|keep
dataset atom count too large|$T|replace_first $D ' 10 11  0' ' 99999 11  0'|expected an atom count between 0 and|keep
dataset coordinate not a number|$T|replace_first $D '1.0000    0.0000' '1.0000    0.0x00'|the y coordinate of atom 1|keep
dataset unknown property|$T|replace_first $D 'M  END' 'M  XYZ'|Unknown property XYZ|keep
dataset V3000 record|$T|replace_first $D V2000 V3000|V3000|keep
dataset target not a number|$T|replace_first $D 'naph 1.5' 'naph one'|expected the target value|keep
dataset record without atoms|$T|replace_first $D ' 10 11  0' '  0  0  0'|No Atoms! No Bonds!|keep
predict dataset count one short|$P|replace_first $D 6 5|expected only blank space after the 5 molecules of the count, found "furan" at byte|keep
dataset text after the last record|$T|echo extra >> $D|found "extra" at byte|keep
options missing|$T|rm $M/myOptions|CANNOT OPEN myOptions FILE|keep
options without classes|$T|option classes 0|Classes = 0 program will quit|keep
options hidden units 0|$T|option MNN_HIDDEN_UNITS 0|INVALID OPTION MNN_HIDDEN_UNITS = 0|keep
options properties 3|$T|option properties 3|INVALID OPTION properties = 3|keep
options two outputs|$T|option ONN_OUTPUTS_NUMBER 2|ONN_OUTPUTS_NUMBER is 2|keep
options rate with a decimal comma|$T|option epsilon 0,05|INVALID OPTION epsilon: its value is read as 0 but the word goes on with ",05"|keep
options epochs with an exponent|$T|option nEpochs 1.2e1|INVALID OPTION nEpochs: its value is read as 1 but|keep
options rate 0|$T|option epsilon 0|INVALID OPTION epsilon = 0 (expected more than 0)|keep
options negative final rate|$T|option epsilonMin -0.01|INVALID OPTION epsilonMin = -0.01 (expected 0 or more)|keep
options final rate above the first|$T|option epsilonMin 0.1|INVALID OPTION epsilonMin = 0.1 (expected at most epsilon)|keep
train unknown argument|$T --restart 1|true|USAGE: ./tarnelTrain|keep
train list missing|$T|rm test/fx/fold0/train|CANNOT OPEN train FILE|keep
validation list missing|$T|rm test/fx/fold0/validation|CANNOT OPEN validation FILE|keep
train index out of range|$T|set_line test/fx/fold0/train '3 0 1 6'|entry 3 of 3 is 6, outside the data set's molecules 0 to 5|keep
train list shorter than its count|$T|set_line test/fx/fold0/train '4 0 1 2'|entry 4 of 4: expected a molecule index, found the end of the file|keep
train entry not a number|$T|set_line test/fx/fold0/train '3 0 one 2'|entry 2 of 3: expected a molecule index, found "one"|keep
test index negative|$T|set_line test/fx/fold0/test '2 1 -1'|test: entry 2 of 2 is -1|keep
validation of one molecule|$T|set_line test/fx/fold0/validation '1 3'|AT LEAST 2 ARE NEEDED|keep
train list empty|$T|set_line test/fx/fold0/train 0|HOLDS NO MOLECULES|keep
train targets all equal|$T|option properties 0 && set_line test/fx/fold0/train '2 0 0'|training targets are equal|keep
train logP all equal|$T|set_line test/fx/fold0/train '2 0 0'|with properties 1 its range is 0|keep
restart pair missing|$T -restart 7|true|CANNOT READ ONN MODEL|keep
restart pair truncated|tarnelTrain -d tiny.dat -t fx -f 0 -m 0 -tsval -restart $kept|truncate_at $M/MNN$kept 0.5|weight file test/fx/fold0/model0/MNN$kept|keep
model directory missing|tarnelTrain -d tiny.dat -t fx -f 1 -m 0 -tsval|mkdir -p test/fx/fold1 && cp test/fx/fold0/{train,validation,test} test/fx/fold1/|CANNOT OPEN logTP file|keep
model directory under a regular file|tarnelTrain -d tiny.dat -t fx -f 1 -m 0 -tsval|mkdir -p test/fx/fold1 && cp test/fx/fold0/{train,validation,test} test/fx/fold1/ && touch test/fx/fold1/model0|CANNOT OPEN logTP file|keep
disk full while training|ulimit -f 2; trap '' XFSZ; $T|true|CANNOT WRITE|write
predict data set missing|$P|rm $D|CANNOT OPEN DATASET data/tiny.dat|keep
predict data set truncated|$P|truncate_at $D 0.5|data/tiny.dat: molecule|keep
predict options missing|$P|rm $M/myOptions|CANNOT OPEN myOptions FILE|keep
predict options other hidden units|$P|option MNN_HIDDEN_UNITS 5|weight file test/fx/fold0/model0/MNN$kept|keep
predict options invalid|$P|option batchBlocks 0|INVALID OPTION batchBlocks = 0|keep
predict model directory missing|tarnelPredict -i data/tiny.dat -md test/none -f 0 -m 0|true|CANNOT OPEN myOptions FILE|keep
totalAtoms missing|$P|rm $M/totalAtoms|CANNOT OPEN totalAtoms FILE|keep
totalAtoms empty|$P|: > $M/totalAtoms|HOLDS NO ATOM SYMBOLS|keep
totalAtoms unknown symbol|$P|echo Qq >> $M/totalAtoms|Unknown symbol Qq|keep
totalAtoms without an element in use|$P|sed -i 1d $M/totalAtoms|TEST SET CONTAINS AN ATOM WHICH IS NOT INSIDE THE TRAINING SET|keep
totalAtoms one symbol more|$P|echo Zn >> $M/totalAtoms|weight file test/fx/fold0/model0/MNN$kept|keep
MAX_CHILDREN missing|$P|rm $M/MAX_CHILDREN|CANNOT OPEN MAX_CHILDREN FILE FOR READING|keep
MAX_CHILDREN not a number|$P|printf abc > $M/MAX_CHILDREN|CANNOT OPEN MAX_CHILDREN FILE FOR READING|keep
MAX_CHILDREN trailing garbage|$P|printf 3x > $M/MAX_CHILDREN|IS NOT A CHILD-SLOT COUNT|keep
MAX_CHILDREN huge|$P|printf 2000000000 > $M/MAX_CHILDREN|IS NOT A CHILD-SLOT COUNT|keep
MAX_CHILDREN too small|$P|printf 3 > $M/MAX_CHILDREN|MAX_CHILDRENPredict=|keep
MAX_CHILDREN larger than trained|$P|printf 5 > $M/MAX_CHILDREN|weight file test/fx/fold0/model0/MNN$kept|keep
models missing|$P|rm $M/models|CANNOT OPEN models FILE|keep
models empty|$P|: > $M/models|NO MODEL NAMES IN|keep
models entry not an epoch|$P|set_line $M/models '../x'|expected an epoch number|keep
models names an epoch without weights|$P|set_line $M/models 9|CANNOT READ ONN MODEL|keep
ONN file missing|$P|rm $M/ONN$kept|CANNOT READ ONN MODEL|keep
MNN file missing|$P|rm $M/MNN$kept|CANNOT OPEN MNN MODEL|keep
MNN file truncated|$P|truncate_at $M/MNN$kept 0.6|weight file test/fx/fold0/model0/MNN$kept|keep
MNN file empty|$P|: > $M/MNN$kept|weight file test/fx/fold0/model0/MNN$kept|keep
ONN weight not a number|$P|replace_first $M/ONN$kept 0. x.|weight file test/fx/fold0/model0/ONN$kept|keep
ONN header other hidden units|$P|replace_first $M/ONN$kept '1 3 1 3' '1 4 1 3'|weight file test/fx/fold0/model0/ONN$kept|keep
MNN of the other network|$P|cp $M/ONN$kept $M/MNN$kept|weight file test/fx/fold0/model0/MNN$kept|keep
bound missing|$P|rm $M/bound|CANNOT OPEN BOUND FILE|keep
bound count not a number|$P|replace_first $M/bound 6 six|expected the count of values|keep
bound shorter than its count|$P|truncate_at $M/bound 0.5|ENDS BEFORE ITS COUNT|keep
bound with three values|$P|printf '3\n1\n2\n3\n' > $M/bound|HOLDS 3 VALUES: 6 ARE NEEDED|keep
bound with an empty range|$P|printf '6\n1\n1\n-0.5\n0.5\n0\n0\n' > $M/bound|must each run upwards|keep
predict table under a regular file|$P -o data/tiny.dat/out.csv|true|CANNOT OPEN OUTPUT FILE|keep
predict unknown option|$P --out out.csv|true|USAGE: ./tarnelPredict -i input -md modelDirectory -f fold -m model -o FILE|keep
predict table is the data set|$P -o ./data/../data/tiny.dat|true|THE OUTPUT FILE ./data/../data/tiny.dat IS THE INPUT DATA SET data/tiny.dat|keep
predict table is a link to the data set|$P -o link.dat|ln -s data/tiny.dat link.dat|IS THE INPUT DATA SET|keep
predict table is a weight file|$P -o $M/MNN$kept|true|THE OUTPUT FILE $M/MNN$kept IS THE MODEL FILE $M/MNN$kept|keep
predict table is the bound by another name|$P -o test/fx/./fold0/model0/bound|true|IS THE MODEL FILE $M/bound|keep
predict table is the options file|$P -o $M/myOptions|true|IS THE MODEL FILE $M/myOptions|keep
predict standard output full|$P > /dev/full|true|CANNOT WRITE standard output: No space left on device|keep
predict not a finite number|$P|printf '6\n-1e308\n1e308\n-0.5\n0.5\n0\n10\n' > $M/bound|data/tiny.dat: molecule 0 (naph): the prediction is not a finite number|keep
EOF
)

digest() { (cd "$1" && find . -type f | LC_ALL=C sort | xargs -r sha256sum); }
printf '%-4s %-38s %-7s %-6s %s\n' "#" "case" "status" "result" "message (first line)"
n=0 failed=0
while IFS='|' read -r name command mutation expected dirRule; do
  n=$((n + 1))
  case_dir=$work/case$n
  cp -r "$base" "$case_dir"
  problem=""
  (cd "$case_dir" && eval "$mutation") > /dev/null 2>&1 || problem="mutation failed"
  before=$(digest "$case_dir/$model" 2>/dev/null)
  # The program runs from the build directory; the command's own words follow.
  program=${command##*; }
  setup=""; [ "$program" != "$command" ] && setup=${command%; *}
  (cd "$case_dir" && eval "$setup" && eval "timeout 20 \"$build/\"$program") > "$case_dir/out.log" 2> "$case_dir/err.log"
  status=$?
  after=$(digest "$case_dir/$model" 2>/dev/null)
  first=$(grep -v '^$' "$case_dir/err.log" | head -n 1 | cut -c 1-90)
  [ "$status" = 1 ] || problem="${problem:+$problem; }status $status"
  grep -qF -- "$expected" "$case_dir/err.log" || problem="${problem:+$problem; }message lacks \"$expected\""
  if grep -qE 'Sanitizer|runtime error:' "$case_dir/err.log"; then problem="${problem:+$problem; }sanitizer report"; fi
  if [ "$dirRule" = keep ] && [ "$before" != "$after" ]; then problem="${problem:+$problem; }model directory changed"; fi
  if [ "$dirRule" = write ]; then
    # The run may write its directory, but never leave a temporary file or a
    # `models` that lists an incomplete model.
    ls -A "$case_dir/$model" | grep -q '\.tmp$' && problem="${problem:+$problem; }temporary file left"
    [ ! -e "$case_dir/$model/models" ] || problem="${problem:+$problem; }models left after a failed run"
  fi
  result=ok; [ -z "$problem" ] || { result=FAIL; failed=$((failed + 1)); }
  printf '%-4s %-38s %-7s %-6s %s\n' "$n" "$name" "$status" "$result" "$first"
  [ -z "$problem" ] || echo "     -> $problem"
  rm -rf "$case_dir"
done <<< "$cases"
echo "$n cases, $failed failed"
[ "$n" -ge 40 ] && [ "$failed" = 0 ]
