#include "CliArgs.h"

#include <algorithm>
#include <cctype>

#include "General.h"
#include "NearestName.h"

namespace tarnel {

using tarnel::nearestName;

namespace {

// The options' names, and the nearest of them to what was written ("" when none is near).
std::string suggestion(const std::string& written, const std::vector<CliOption>& known) {
  std::vector<std::string> names = {"help"};
  for (const CliOption& o : known) names.push_back(o.name);
  // The dashes are removed before comparing, as the names are stored without them: "--ouput" is
  // looked up as "ouput".
  if (written.compare(0, 2, "--") == 0) return nearestName(written.substr(2), names);
  std::string near = nearestName(written.substr(1), names);
  // -O for -o: the same letter in the other case.
  for (const CliOption& o : known)
    if (written.size() == 2 && o.alias != 0 && std::tolower(static_cast<unsigned char>(written[1])) == o.alias)
      near = o.name;
  return near;
}

}  // namespace

// The callback calls fail, which reads command_ while line_ is still being built, so the class has
// to declare command_ before line_.
CliArgs::CliArgs(const std::string& command, int argc, char** argv, const std::vector<CliOption>& known,
                 int maxPositional)
    : command_(command),
      line_(argc, argv, known, tarnel::CommandLine::Style{true, true, true, maxPositional},
            [&](tarnel::CommandLine::Problem problem, const std::string& word, const CliOption* option) {
              using Problem = tarnel::CommandLine::Problem;
              if (problem == Problem::UnexpectedArgument) fail("unexpected argument " + word);
              if (problem == Problem::MissingValue) fail("option --" + std::string(option->name) + " needs a value");
              if (problem == Problem::UnexpectedValue) fail("option --" + std::string(option->name) + " takes no value");
              // Reached only for an unknown option, because fail does not return for the problems
              // above.
              const std::string near = suggestion(word, known);
              fail("unknown option " + word + (near.empty() ? "" : " (did you mean --" + near + "?)"));
            }) {}

void CliArgs::fail(const std::string& why) const {
  fatal("tarnel " + command_ + ": " + why + " (see tarnel " + command_ + " --help)\n");
}

// Both bounds are inclusive: from 1 to 10, "10" is accepted and "11" refused. The fallback is
// returned unchecked, so it may lie outside the range to mark an option that was not given.
long long CliArgs::integer(const std::string& name, long long fallback, long long min, long long max) const {
  if (!has(name)) return fallback;
  const std::string given = text(name);
  int value = 0;
  if (!parseWholeInt(given, value) || value < min || value > max)
    fail("option --" + name + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
         ", not \"" + given + "\"");
  return value;
}

double CliArgs::real(const std::string& name, double fallback) const {
  if (!has(name)) return fallback;
  const std::string given = text(name);
  double value = 0;
  if (!parseWholeReal(given, value)) fail("option --" + name + " takes a number, not \"" + given + "\"");
  return value;
}

std::string outputDirectory(const CliArgs& args, const std::string& what, const std::string& placeholder) {
  if (!args.has("output")) args.fail("no " + what + " (-o " + placeholder + ")");
  const std::string output = args.text("output");
  if (output == "-") args.fail("-o - (standard output) cannot be the " + what + "; name a directory (-o " + placeholder + ")");
  return output;
}

// Arguments made only of the listed characters stay bare; others, the empty one included, go in
// single quotes. A quote inside closes the text, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string commandLineText(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool plain = !arg.empty() && arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789_-+=./,:@%") == std::string::npos;
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    line += (i ? " " : "") + (plain ? arg : quoted);
  }
  return line;
}

}  // namespace tarnel
