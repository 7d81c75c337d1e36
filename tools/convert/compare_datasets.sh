#!/usr/bin/env bash
# Compares two data set files molecule by molecule: atom count, elements,
# mass differences, charges (atom lines with "M  CHG" applied, as the reader
# does), bonds as an unordered set of (atom pair, type), and targets.
# Coordinates, labels and logP may differ. Prints each molecule that differs
# and a summary; exits 0 only when all agree.
# Usage: tools/convert/compare_datasets.sh EXPECTED ACTUAL
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 EXPECTED ACTUAL" >&2
  exit 2
fi

# One line per molecule: index, then its canonical description.
canonical() {
  awk '
    function word() {
      while (pos > nw) {
        if ((getline line) <= 0) { print "truncated data set at molecule " m > "/dev/stderr"; exit 3 }
        nw = split(line, w, /[ \t\r]+/); pos = 1
        if (nw > 0 && w[1] == "") { for (k = 1; k < nw; k++) w[k] = w[k + 1]; nw-- }
        if (nw > 0 && w[nw] == "") nw--
      }
      return w[pos++]
    }
    function charge(code) {
      if (code == 1) return 3; if (code == 2) return 2; if (code == 3) return 1
      if (code == 5) return -1; if (code == 6) return -2; if (code == 7) return -3
      if (code == 4) return 0; return code
    }
    BEGIN {
      nw = 0; pos = 1
      n = word() + 0
      for (m = 0; m < n; m++) {
        word(); word()
        na = word() + 0; nb = word() + 0
        while (word() != "V2000") {}
        delete sym; delete iso; delete chg
        for (i = 1; i <= na; i++) {
          word(); word(); word(); sym[i] = word()
          iso[i] = word() + 0; chg[i] = charge(word() + 0); word(); word(); word()
        }
        bonds = ""
        delete bl
        for (i = 1; i <= nb; i++) {
          a = word() + 0; b = word() + 0; t = word() + 0; word(); word(); word()
          if (t == 0) t = 1
          bl[i] = (a < b ? a "-" b : b "-" a) ":" t
        }
        # Bond order in the file does not matter: sort the list.
        for (i = 2; i <= nb; i++) { v = bl[i]; j = i - 1; while (j >= 1 && bl[j] > v) { bl[j + 1] = bl[j]; j-- } bl[j + 1] = v }
        for (i = 1; i <= nb; i++) bonds = bonds " " bl[i]
        for (tok = word(); tok != "END"; ) {
          if (tok == "M") { tok = word(); continue }
          if (tok == "CHG" || tok == "ISO" || tok == "RAD") {
            c = word() + 0
            for (i = 0; i < c; i++) { a = word() + 0; v = word() + 0; if (tok == "CHG") chg[a] = v; if (tok == "ISO") iso[a] = v }
            tok = word(); continue
          }
          print "unknown property " tok " at molecule " m > "/dev/stderr"; exit 3
        }
        word(); target = word() + 0; word()
        atoms = ""
        for (i = 1; i <= na; i++) atoms = atoms " " sym[i] "/" iso[i] "/" chg[i]
        printf "%d\tatoms %d:%s\tbonds %d:%s\ttarget %.10g\n", m, na, atoms, nb, bonds, target
      }
    }' < "$1"
}

expected=$(mktemp)
actual=$(mktemp)
trap 'rm -f "$expected" "$actual"' EXIT
canonical "$1" > "$expected"
canonical "$2" > "$actual"

awk -F'\t' '
  NR == FNR { e[$1] = $0; ne++; next }
  { a[$1] = $0; na++ }
  END {
    bad = 0
    if (ne != na) { printf "molecule counts differ: %d and %d\n", ne, na; bad++ }
    for (m = 0; m < ne && m < na; m++) {
      if (e[m] == a[m]) continue
      bad++
      split(e[m], x, "\t"); split(a[m], y, "\t")
      for (f = 2; f <= 4; f++)
        if (x[f] != y[f]) { printf "molecule %d: %s\n   versus %s\n", m, x[f], y[f]; break }
    }
    printf "%d molecules compared, %d differ\n", (ne < na ? ne : na), bad
    exit bad > 0 ? 1 : 0
  }' "$expected" "$actual"
