# Shared by the test scripts: sourced after build=$1 source=$2. Works in a
# fresh directory, removed at exit; fail reports and stops; copy_tiny puts the
# six-molecule fixture's data/ and test/ there, writable.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
copy_tiny() {
  cp -r "$source/tests/data/tiny/data" "$source/tests/data/tiny/test" .
  chmod -R u+w .
}
# ESOL's first 40 molecules (data.csv) and options that train them in a
# moment (short), for tests of what is done with a model.
quick_training_input() {
  head -41 "$source/data/esol.csv" > data.csv
  printf 'nEpochs 2\nepsEpoch 2\n' > short
}
