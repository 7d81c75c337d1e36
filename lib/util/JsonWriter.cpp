#include "JsonWriter.h"

#include <cmath>
#include <cstdio>

#include "General.h"

namespace tarnel {

std::string jsonQuoted(const std::string& text) {
  std::string q = "\"";
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      q += '\\';
      q += c;
    } else if (c == '\n') {
      q += "\\n";
    } else if (c == '\t') {
      q += "\\t";
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(u));
      q += escape;
    } else {
      q += c;  // UTF-8 passes through as it is
    }
  }
  return q + "\"";
}

void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  out_ += levels_.back().empty ? "\n" : ",\n";
  levels_.back().empty = false;
  out_ += indent();
}

JsonWriter& JsonWriter::open(char opening, char closing) {
  beforeValue();
  out_ += opening;
  levels_.push_back({closing});
  return *this;
}

JsonWriter& JsonWriter::end() {
  if (levels_.empty()) return *this;
  const Level level = levels_.back();
  levels_.pop_back();
  if (!level.empty) out_ += "\n" + indent();
  out_ += level.close;
  return *this;
}

JsonWriter& JsonWriter::key(const std::string& name) {
  beforeValue();
  out_ += jsonQuoted(name) + ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(const std::string& text) {
  beforeValue();
  out_ += jsonQuoted(text);
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  beforeValue();
  out_ += std::isfinite(number) ? shortestDecimal(number) : "null";
  return *this;
}

JsonWriter& JsonWriter::integer(long long number) {
  beforeValue();
  out_ += std::to_string(number);
  return *this;
}

}  // namespace tarnel
