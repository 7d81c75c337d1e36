// tarnel convert: the converter, with tarnel's command-line conventions.

#include <iostream>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "TarnelCommands.h"
#include "ConvertOptions.h"
#include "Converter.h"
#include "TrainingInput.h"

namespace tarnel {

// Checks the command line by tarnel's rules first, then spells the accepted options out again as a
// new argument list for parseConvertOptions.
int convertCommand(int argc, char** argv) {
  std::vector<CliOption> known = {{"output", 'o', true}, {"index", 0, true}};
  for (const CliOption& o : inputOptions())
    if (std::string(o.name) != "format") known.push_back(o);
  known.push_back({"format", 0, true});
  const CliArgs args("convert", argc, argv, known, 1);
  if (args.help()) {
    std::string usage = kConvertUsage;
    // Everything before the first INPUT gives way to tarnel's own command name. The usage text has
    // to contain that word: without it, find gives npos and the whole text would be replaced.
    usage.replace(0, usage.find("INPUT"), "usage: tarnel convert ");
    std::cout << usage;
    return 0;
  }
  if (args.positional().empty()) args.fail("no input file");
  if (!args.has("output")) args.fail("no output file (-o OUT.dat)");
  // The converter's own parser decides what fits together.
  std::vector<std::string> words = {"tarnelConvert", args.positional()[0], "-o", args.text("output")};
  for (const CliOption& o : known) {
    // The output went in above as -o. Other given options are passed on in long form, so an index
    // of X becomes the two words --index and X.
    if (std::string(o.name) == "output" || !args.has(o.name)) continue;
    words.push_back(std::string("--") + o.name);
    if (o.takesValue) words.push_back(args.text(o.name));
  }
  // These pointers lead into the strings of words, which must not grow or change until the parser
  // has returned.
  std::vector<char*> converterArgv;
  for (std::string& w : words) converterArgv.push_back(w.data());
  const ConvertOptions options = parseConvertOptions(static_cast<int>(converterArgv.size()), converterArgv.data());
  convert(options, std::cerr);
  return 0;
}

}  // namespace tarnel
