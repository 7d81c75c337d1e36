#pragma once
// Reads delimiter-separated rows with the usual quoting rules: a field that
// starts with a double quote runs to the matching quote, may hold delimiters
// and line ends, and writes a quote as two quotes.

#include <istream>
#include <string>
#include <vector>

namespace tarnel {

struct CsvRow {
  std::vector<std::string> fields;
  long line = 0;              // line of the input where the row starts, 1-based
  bool unterminated = false;  // a quoted field ran to the end of the input
};

class CsvReader {
 public:
  explicit CsvReader(std::istream& in, char delimiter = ',');

  // Reads the next non-blank row; false at the end of the input.
  bool readRow(CsvRow& row);

 private:
  std::istream& in_;
  char delimiter_;
  long line_ = 1;
  bool atStart_ = true;
};

}  // namespace tarnel
