#include "SearchSpace.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "Error.h"
#include "ModelOptions.h"
#include "OptionRow.h"
#include "NumberText.h"
#include "SplitMix64.h"

namespace tarnel {

namespace {

// Grids and draws beyond this are mistakes, not searches.
constexpr double kMaxCandidates = 100000;

// Needs a key that findOption knows, since the result is dereferenced; parseSearchSpace refuses
// unknown keys before it gets here.
std::string valueText(const std::string& key, double value) {
  if (tarnel::findOption(key)->integer) return std::to_string(std::llround(value));
  // Three significant digits in plain decimals keep drawn values readable in tables and files.
  if (value == 0) return "0";
  // The floor of log10 is the position of the first digit: 0.01234 gives -2, so 4 decimals and
  // 0.0123. From 100 upwards the count is 0 and the value becomes a whole number.
  const int decimals = std::max(0, 2 - static_cast<int>(std::floor(std::log10(std::fabs(value)))));
  std::string text = fixedText(value, decimals);
  // Only zeros after a point may go; without this test 100 would shrink to 1.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// A bound of a range: a finite number, named in the message when it is not.
double bound(const std::string& text, const std::string& where, const char* name) {
  const double value = parseReal(text, where + ": " + name);
  if (!std::isfinite(value)) throw tarnel::Error(where + ": " + name + " is " + text + "; expected a finite number");
  return value;
}

// Computes each value as LO + i * step, not by repeated adding, so rounding errors do not pile up.
// From 0.1 to 0.3 by 0.1 the third value is slightly above 0.3 in binary; the tolerance lets it in
// and valueText writes 0.3.
std::vector<std::string> steppedList(const std::string& key, double low, double high, double step,
                                     const std::string& where) {
  if (!(step > 0)) throw tarnel::Error(where + ": the step must be positive");
  if (high < low) throw tarnel::Error(where + ": HI is below LO");
  // Tested before the loop, so a tiny step cannot fill memory first.
  if ((high - low) / step >= kMaxCandidates) throw tarnel::Error(where + ": too many values");
  std::vector<std::string> values;
  // The small tolerance keeps HI when it is a whole number of steps away in decimal.
  for (long i = 0; low + static_cast<double>(i) * step <= high + step * 1e-9; ++i) {
    // Steps finer than an integer key's unit round onto the same value: train it once.
    const std::string value = valueText(key, low + static_cast<double>(i) * step);
    // Texts are compared, not numbers: an integer key from 1 to 2 by 0.25 gives 1, 1, 2, 2, 2 and
    // keeps 1 and 2.
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  }
  return values;
}

// Refuses a value the option cannot take, at the line that gave it.
void checkValue(const std::string& key, const std::string& value, const std::string& where) {
  // The options are thrown away; the call is made for the error setModelOption raises.
  tarnel::ModelOptions probe;
  setModelOption(probe, key, value, where);
}

// Keeps the top 53 of 64 bits, as many as a double holds exactly, and scales them by 2^-53. The
// result can be 0 but stays below 1.
double uniformDraw(SplitMix64& gen) { return static_cast<double>(gen.next() >> 11) * 0x1.0p-53; }

}  // namespace

// Each line is handled on its own, and what depends on the whole text, such as the mode and the
// grid's size, is checked after the loop. The mode line may therefore come after the options.
SearchSpace parseSearchSpace(const std::string& text, const std::string& source) {
  SearchSpace space;
  bool sawMode = false;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream wordStream(line);
    std::vector<std::string> words;
    for (std::string w; wordStream >> w;) words.push_back(w);
    if (words.empty()) continue;
    const std::string where = source + " line " + std::to_string(number);
    const std::string& key = words[0];
    if (key == "mode") {
      if (words.size() == 2 && words[1] == "grid") {
        space.grid = true;
      } else if (words.size() == 3 && words[1] == "random") {
        const long long n = parseInteger(words[2], where + ": the number of random candidates");
        if (n < 1 || n > static_cast<long long>(kMaxCandidates))
          throw tarnel::Error(where + ": the number of random candidates must lie between 1 and 100000");
        space.grid = false;
        space.draws = static_cast<int>(n);
      } else {
        throw tarnel::Error(where + ": expected 'mode grid' or 'mode random N'");
      }
      sawMode = true;
      continue;
    }
    if (key == "random-seed") {
      if (words.size() != 2) throw tarnel::Error(where + ": expected 'random-seed S'");
      const long long s = parseInteger(words[1], where + ": random-seed");
      if (s < 0) throw tarnel::Error(where + ": random-seed must not be negative");
      space.seed = static_cast<std::uint64_t>(s);
      continue;
    }
    if (key == "seed" || key == "folds")
      throw tarnel::Error(where + ": " + key + " is set by the search (model seeds and inner folds), not by the space");
    // Must come before any use of valueText, which relies on the key being known.
    if (tarnel::findOption(key) == nullptr)
      throw tarnel::Error(where + ": unknown option '" + key + "'" + tarnel::optionSuggestion(key, tarnel::OptionNaming::key));
    for (const SearchDimension& d : space.dimensions)
      if (d.key == key) throw tarnel::Error(where + ": option " + key + " is given twice");
    if (words.size() < 2) throw tarnel::Error(where + ": option " + key + " has no values");

    SearchDimension dim;
    dim.key = key;
    if (words[1] == "uniform" || words[1] == "log") {
      if (words.size() != 4) throw tarnel::Error(where + ": expected '" + key + " " + words[1] + " LO HI'");
      dim.logScale = words[1] == "log";
      dim.low = bound(words[2], where, "LO");
      dim.high = bound(words[3], where, "HI");
      if (!(dim.low < dim.high)) throw tarnel::Error(where + ": LO must be below HI");
      // drawCandidates takes the logarithm of LO, which has no finite value at 0 or below.
      if (dim.logScale && !(dim.low > 0)) throw tarnel::Error(where + ": a log range needs LO above 0");
      // A range leaves dim.values empty, so the loop below has nothing to try; LO is tried here,
      // written the way a draw would be.
      checkValue(key, valueText(key, dim.low), where);
    } else if (words.size() == 6 && words[2] == "to" && words[4] == "step") {
      dim.values = steppedList(key, bound(words[1], where, "LO"), bound(words[3], where, "HI"),
                               bound(words[5], where, "the step"), where);
    } else {
      dim.values.assign(words.begin() + 1, words.end());
    }
    for (const std::string& v : dim.values) checkValue(key, v, where);
    space.dimensions.push_back(dim);
  }
  if (!sawMode) throw tarnel::Error(source + ": no 'mode grid' or 'mode random N' line");
  if (space.dimensions.empty()) throw tarnel::Error(source + ": no options to search");
  if (space.grid) {
    // Counted as a double because the product of many lists could overflow an integer before the
    // limit is tested.
    double combinations = 1;
    for (const SearchDimension& d : space.dimensions) {
      if (d.values.empty())
        throw tarnel::Error(source + ": option " + d.key + " has a continuous range, which only 'mode random' can draw from");
      combinations *= static_cast<double>(d.values.size());
    }
    if (combinations > kMaxCandidates) throw tarnel::Error(source + ": the grid has more than 100000 combinations");
  }
  return space;
}

// Both modes build a candidate in dimension order, so position d belongs to the same key in each
// of them.
std::vector<Candidate> drawCandidates(const SearchSpace& space) {
  std::vector<Candidate> candidates;
  if (space.grid) {
    std::vector<std::size_t> at(space.dimensions.size(), 0);
    for (;;) {
      Candidate c;
      for (std::size_t d = 0; d < at.size(); ++d) c.emplace_back(space.dimensions[d].key, space.dimensions[d].values[at[d]]);
      candidates.push_back(c);
      // Counts up like an odometer: the last position advances, and one that reaches its list's
      // size returns to 0 and carries to the left. With lists of 2 and 3 values, (0, 2) becomes
      // (1, 0). After (1, 2) every position wraps, d reaches 0 and the walk ends.
      std::size_t d = at.size();
      while (d > 0 && ++at[d - 1] == space.dimensions[d - 1].values.size()) at[--d] = 0;
      if (d == 0) return candidates;
    }
  }
  // Each dimension takes its draw from this one generator in turn, so reordering the lines of the
  // file changes the candidates even with the same seed.
  SplitMix64 gen(space.seed);
  // Holds the candidates as text, so two draws from a range that round to the same digits count as
  // a repeat. The attempts are capped at 100 per draw plus 1000: asking for 10 candidates allows
  // 2000 attempts.
  std::set<Candidate> seen;
  // Lists alone may hold fewer combinations than asked for; stop looking after many repeats.
  for (long attempt = 0; static_cast<int>(candidates.size()) < space.draws && attempt < 100L * space.draws + 1000;
       ++attempt) {
    Candidate c;
    for (const SearchDimension& d : space.dimensions) {
      if (!d.values.empty()) {
        c.emplace_back(d.key, d.values[gen.below(d.values.size())]);
        continue;
      }
      const double u = uniformDraw(gen);
      // The log form spreads draws evenly over the orders of magnitude: between 0.001 and 0.1, u =
      // 0.5 gives 0.01, where the linear form gives 0.0505.
      const double v = d.logScale ? std::exp(std::log(d.low) + u * (std::log(d.high) - std::log(d.low)))
                                  : d.low + u * (d.high - d.low);
      c.emplace_back(d.key, valueText(d.key, v));
    }
    if (seen.insert(c).second) candidates.push_back(c);
  }
  return candidates;
}

}  // namespace tarnel
