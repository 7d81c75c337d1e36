#pragma once
// JSON text written in call order: objects and arrays nest, two spaces per
// level, numbers as the shortest decimal that reads back as the same double
// (null for NaN and the infinities, which JSON cannot hold). The same calls
// give the same bytes.

#include <string>
#include <vector>

namespace tarnel {

class JsonWriter {
 public:
  JsonWriter& beginObject() { return open('{', '}'); }
  JsonWriter& beginArray() { return open('[', ']'); }
  JsonWriter& end();  // closes the innermost object or array
  // The key of the next value (inside an object).
  JsonWriter& key(const std::string& name);
  JsonWriter& value(const std::string& text);
  JsonWriter& value(const char* text) { return value(std::string(text)); }
  JsonWriter& value(double number);
  JsonWriter& value(int number) { return integer(number); }
  JsonWriter& value(long number) { return integer(number); }
  // The text so far, a newline after the last value once all is closed.
  std::string text() const { return levels_.empty() ? out_ + "\n" : out_; }

 private:
  struct Level {
    char close;
    bool empty = true;
  };
  JsonWriter& open(char opening, char closing);
  JsonWriter& integer(long long number);
  void beforeValue();
  std::string indent() const { return std::string(2 * levels_.size(), ' '); }

  std::string out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// A JSON string literal of the text (quotes, backslashes and control characters escaped).
std::string jsonQuoted(const std::string& text);

}  // namespace tarnel
