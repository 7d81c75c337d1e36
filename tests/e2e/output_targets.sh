#!/usr/bin/env bash
# -o naming what is not a regular file: tarnel predict, tarnel convert and
# tarnelConvert write into a FIFO (to its reader) and into a character device
# without replacing either, and through a symlink into the file it names,
# keeping the link.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel

quick_training_input
"$T" train data.csv --target-col "measured log solubility in mols per litre" --options short --models 2 -o model \
  2> train.err || { cat train.err; fail "train"; }

kind() { stat -c %F "$1"; }
# Each command writes to a regular file first: what every other target must get.
commands=(predict convert tarnelConvert)
run() {
  case $1 in
    predict) "$T" predict model data.csv -o "$2" ;;
    convert) "$T" convert data.csv -o "$2" --index "$2.ids" ;;
    tarnelConvert) "$build/tarnelConvert" data.csv -o "$2" --index "$2.ids" ;;
  esac
}
for c in "${commands[@]}"; do
  run "$c" "$c.expected" 2> /dev/null || fail "$c into a regular file"

  # A symlink: the file it names gets the text, the link stays a link.
  echo old > "$c.linked" && ln -s "$c.linked" "$c.link"
  run "$c" "$c.link" 2> /dev/null || fail "$c into a symlink"
  [ "$(kind "$c.link")" = "symbolic link" ] || fail "$c replaced the symlink: $(kind "$c.link")"
  cmp -s "$c.linked" "$c.expected" || fail "$c: the linked file did not get the output"

  # A FIFO with a reader: the reader gets the text, the FIFO stays.
  mkfifo "$c.fifo"
  cat "$c.fifo" > "$c.received" &
  reader=$!
  if ! timeout 60 bash -c "$(declare -f run); T=$T build=$build; run $c $c.fifo" 2> /dev/null; then
    kill "$reader" 2> /dev/null || true
    fail "$c into a FIFO"
  fi
  [ "$(kind "$c.fifo")" = "fifo" ] || { kill "$reader" 2> /dev/null || true; fail "$c replaced the FIFO: $(kind "$c.fifo")"; }
  wait "$reader"
  cmp -s "$c.received" "$c.expected" || fail "$c: the FIFO's reader did not get the output"

  # A character device of our own (the system's /dev/null is never put at risk).
  if mknod -m 600 "$c.null" c 1 3 2> /dev/null; then
    run "$c" "$c.null" 2> /dev/null || fail "$c into a character device"
    [ "$(kind "$c.null")" = "character special file" ] || fail "$c replaced the device: $(kind "$c.null")"
  fi
done
echo "ok"
