#include "CsvReader.h"

namespace tarnel {

CsvReader::CsvReader(std::istream& in, char delimiter) : in_(in), delimiter_(delimiter) {}

bool CsvReader::readRow(CsvRow& row) {
  if (atStart_) {
    atStart_ = false;
    // A UTF-8 byte order mark would otherwise become part of the first header.
    if (in_.peek() == 0xEF) {
      char bom[3];
      in_.read(bom, 3);
      if (!(in_.gcount() == 3 && bom[1] == '\xBB' && bom[2] == '\xBF')) {
        in_.clear();
        in_.seekg(0);
      }
    }
  }
  for (;;) {
    row.fields.clear();
    row.unterminated = false;
    row.line = line_;
    std::string field;
    bool sawAny = false;   // the row holds at least one character
    bool inQuotes = false;
    bool fieldStart = true;
    int c;
    while ((c = in_.get()) != std::char_traits<char>::eof()) {
      const char ch = static_cast<char>(c);
      sawAny = true;
      if (inQuotes) {
        if (ch == '"') {
          if (in_.peek() == '"') {
            in_.get();
            field += '"';
          } else {
            inQuotes = false;
          }
        } else {
          if (ch == '\n') ++line_;
          field += ch;
        }
        continue;
      }
      if (ch == '"' && fieldStart) {
        inQuotes = true;
        fieldStart = false;
      } else if (ch == delimiter_) {
        row.fields.push_back(field);
        field.clear();
        fieldStart = true;
      } else if (ch == '\n') {
        ++line_;
        break;
      } else if (ch == '\r' && in_.peek() == '\n') {
        // The line end of a file written on Windows; the '\n' ends the row.
      } else {
        field += ch;
        fieldStart = false;
      }
    }
    if (!sawAny) return false;
    if (inQuotes) row.unterminated = true;
    row.fields.push_back(field);
    const bool blank = row.fields.size() == 1 && row.fields[0].find_first_not_of(" \t\r") == std::string::npos;
    if (blank && !row.unterminated) continue;
    return true;
  }
}

}  // namespace tarnel
