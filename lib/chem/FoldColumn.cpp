#include "FoldColumn.h"

#include <cctype>

#include "CsvReader.h"
#include "CsvSource.h"
#include "General.h"
#include "TextHelpers.h"

namespace tarnel {

namespace {

// The fold number a cell holds, -1 for an empty cell, -2 when it holds no fold number.
long foldNumber(const std::string& cell) {
  if (cell.empty()) return -1;
  if (cell.size() > 9) return -2;  // more folds than molecules in any table
  // A column of integers with gaps comes out of a data frame as "2.0".
  const std::size_t point = cell.find('.');
  const std::string whole = cell.substr(0, point);
  if (whole.empty() || (point != std::string::npos && cell.find_first_not_of('0', point + 1) != std::string::npos))
    return -2;
  long value = 0;
  for (const char c : whole) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -2;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

FoldColumn readFoldColumn(std::istream& in, char delimiter, const std::string& name, const std::string& path) {
  CsvReader reader(in, delimiter);
  CsvRow row;
  if (!reader.readRow(row) || row.unterminated) fatal(path + ": no header row with column names\n");
  const std::size_t column = static_cast<std::size_t>(findColumn(row.fields, name, path));
  FoldColumn out;
  std::vector<long> sizes;
  for (long r = 0; reader.readRow(row); ++r) {
    const std::string cell = column < row.fields.size() ? trimmed(row.fields[column]) : std::string();
    const long fold = foldNumber(cell);
    if (fold == -2)
      fatal(path + ": row " + std::to_string(r) + " (line " + std::to_string(row.line) + "): fold column \"" + name +
            "\" holds \"" + cell +
            "\"; expected a fold number 0, 1, 2, ... or an empty cell (never a test molecule)\n");
    out.foldOfRow.push_back(static_cast<int>(fold));
    if (fold < 0) continue;
    if (static_cast<std::size_t>(fold) >= sizes.size()) sizes.resize(static_cast<std::size_t>(fold) + 1, 0);
    ++sizes[static_cast<std::size_t>(fold)];
  }
  if (sizes.empty()) fatal(path + ": fold column \"" + name + "\" has no fold number in any row\n");
  for (std::size_t f = 0; f < sizes.size(); ++f)
    if (sizes[f] == 0)
      fatal(path + ": fold column \"" + name + "\" has no row in fold " + std::to_string(f) + " of 0.." +
            std::to_string(sizes.size() - 1) + "; expected the folds numbered 0..k-1 without a gap\n");
  out.folds = static_cast<int>(sizes.size());
  return out;
}

}  // namespace tarnel
