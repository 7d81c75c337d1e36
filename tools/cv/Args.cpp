/*
 * Turns a subcommand's options into checked numbers on top of CommandLine, which does the
 * splitting and calls refuse for words it cannot accept. Failures are thrown as errors that name
 * the option.
 */
#include "Args.h"

#include "Error.h"
#include "NumberText.h"

using namespace tarnel;

namespace {

// Each path throws. The option is read only for a missing value; otherwise the message uses the
// word itself.
void refuse(CommandLine::Problem problem, const std::string& word, const CommandOption* option) {
  if (problem == CommandLine::Problem::MissingValue)
    throw Error("option --" + std::string(option->name) + " needs a value");
  throw Error("unknown option '" + word + "' (see tarnelCV --help)");
}

}  // namespace

Args::Args(int argc, char** argv, const std::vector<CommandOption>& known)
    : line_(argc, argv, known, CommandLine::Style{}, refuse) {}

// Both bounds are inclusive, and the fallback is returned without a range check.
long long Args::integer(const std::string& name, long long fallback, long long min, long long max) const {
  if (!has(name)) return fallback;
  const long long v = parseInteger(text(name, ""), "option --" + name);
  if (v < min || v > max)
    throw tarnel::Error("option --" + name + " must lie between " + std::to_string(min) + " and " + std::to_string(max));
  return v;
}

double Args::real(const std::string& name, double fallback) const {
  return has(name) ? parseReal(text(name, ""), "option --" + name) : fallback;
}
