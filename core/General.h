#pragma once
// Shared helpers: the fatal-error type, processor time and small vector helpers.

#include <mutex>
#include <stdexcept>
#include <string>

extern int debugLevel;

// A failure that ends the program. The core throws it; each program's main
// writes message() verbatim to standard error and exits with status().
class Fatal : public std::runtime_error {
 public:
  explicit Fatal(const std::string& message, int status = 1)
      : std::runtime_error(message), status_(status) {}
  const char* message() const noexcept { return what(); }
  int status() const noexcept { return status_; }

 private:
  int status_;
};

// Throws Fatal(message, 1). The message carries its own line ends.
[[noreturn]] void fatal(const std::string& message);

// Processor time in milliseconds between two clock() readings, later first.
double get_CPU_time_usage(long end, long start);

// Whole-word numbers: the text must be exactly one decimal number (an optional
// sign, digits; for reals also a fraction and an exponent), in range, and for
// reals finite. Independent of the locale; no hexadecimal forms.
bool parseWholeInt(const std::string& text, int& value);
bool parseWholeReal(const std::string& text, double& value);

// The shortest decimal text that reads back as exactly this double.
std::string shortestDecimal(double value);

// A CSV field: the text as it is, or quoted (quotes doubled) when it holds the
// delimiter, a quote or a line end.
std::string csvQuoted(const std::string& text, char delimiter = ',');

// Held while a seeded srand/rand sequence is drawn, so that runs sharing a
// process each get the sequence their seed defines.
std::unique_lock<std::mutex> lockSeededRandom();

int argmax(const double* v, int n);
void meanvar(double* v, int n, double& mean, double& sd);
void printvec(const double* v, int n);
