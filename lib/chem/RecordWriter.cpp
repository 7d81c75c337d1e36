#include "RecordWriter.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tarnel {

namespace {

// Every field is written with at least one blank before it, so fields stay
// separate words however wide their numbers get (the reader goes by words,
// not by columns: 100 atoms and 105 bonds must not read as "100105").
void appendf(std::string& line, const char* format, int value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  line += buffer;
}

void appendCoordinate(std::string& line, double value) {
  // A value that rounds to zero is written 0.0000, never -0.0000.
  if (value > -0.00005 && value < 0.00005) value = 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " %9.4f", value);
  line += buffer;
}

// Property lines hold at most eight pairs, as connection tables do.
template <typename Value>
void writePropertyLines(std::ostream& out, const char* key, const Record& record, Value value) {
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t i = 0; i < record.atoms.size(); ++i) {
    const int v = value(record.atoms[i]);
    if (v != 0) pairs.emplace_back(static_cast<int>(i) + 1, v);
  }
  for (std::size_t start = 0; start < pairs.size(); start += 8) {
    const std::size_t end = std::min(pairs.size(), start + 8);
    std::string line = "M  ";
    line += key;
    appendf(line, " %2d", static_cast<int>(end - start));
    for (std::size_t k = start; k < end; ++k) {
      appendf(line, " %3d", pairs[k].first);
      appendf(line, " %3d", pairs[k].second);
    }
    out << line << '\n';
  }
}

}  // namespace

int chargeCode(int charge) {
  switch (charge) {
    case 3: return 1;
    case 2: return 2;
    case 1: return 3;
    case -1: return 5;
    case -2: return 6;
    case -3: return 7;
    default: return 0;
  }
}

void writeRecord(std::ostream& out, const Record& record) {
  out << record.name << "\nconverted\n\n";
  std::string line;
  appendf(line, "%3d", static_cast<int>(record.atoms.size()));
  appendf(line, " %3d", static_cast<int>(record.bonds.size()));
  line += "  0  0  0  0  0  0  0  0999 V2000";
  out << line << '\n';
  for (const RecordAtom& atom : record.atoms) {
    line.clear();
    appendCoordinate(line, atom.x);
    appendCoordinate(line, atom.y);
    appendCoordinate(line, atom.z);
    line += ' ';
    line += atom.symbol;
    if (atom.symbol.size() < 3) line.append(3 - atom.symbol.size(), ' ');
    appendf(line, " %1d", atom.massDiff);
    appendf(line, " %2d", chargeCode(atom.charge));
    line += "  0  0  0";
    out << line << '\n';
  }
  for (const RecordBond& bond : record.bonds) {
    line.clear();
    appendf(line, " %2d", bond.first);
    appendf(line, " %2d", bond.second);
    appendf(line, " %2d", bond.type);
    line += "  0  0  0";
    out << line << '\n';
  }
  writePropertyLines(out, "CHG", record, [](const RecordAtom& a) { return a.charge; });
  writePropertyLines(out, "RAD", record, [](const RecordAtom& a) { return a.radical; });
  out << "M  END\n" << record.name << ' ' << record.target << ' ' << record.logP << '\n';
}

}  // namespace tarnel
