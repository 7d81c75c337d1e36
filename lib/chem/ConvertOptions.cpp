#include "ConvertOptions.h"

#include <algorithm>
#include <vector>

#include "General.h"
#include "TextHelpers.h"

namespace tarnel {


const char* const kConvertUsage =
    "USAGE: tarnelConvert INPUT -o OUTPUT [options]\n"
    "  INPUT is a CSV file of SMILES (.csv, .tsv, .txt) or an SD file (.sdf, .sd, .mol)\n"
    "  -o FILE            data set file to write; FILE.ids maps its records to input rows\n"
    "  --index FILE       write the row map to FILE instead\n"
    "  --format csv|sdf   input format, when the file name does not tell\n"
    "  --delimiter C      CSV field separator (default ',', 'tab' for a tab)\n"
    "  --smiles-col NAME  CSV column of the SMILES (default \"smiles\")\n"
    "  --target-col NAME  CSV column of the target (none: targets written as 0); given\n"
    "                     again, one more target each, in the order given (an empty\n"
    "                     cell is a missing label)\n"
    "  --logp-col NAME    CSV column of logP (none: RDKit's Crippen logP)\n"
    "  --id-col NAME      CSV column of the molecule names\n"
    "  --target-prop NAME SD data item of the target (none: targets written as 0); given\n"
    "                     again, one more target each (a missing item is a missing label)\n"
    "  --logp-prop NAME   SD data item of logP (none: RDKit's Crippen logP)\n"
    "  --id-prop NAME     SD data item of the molecule names (default: the title line)\n"
    "  --explicit-h       keep hydrogens as atoms (default: heavy atoms only)\n"
    "  --aromatic         write aromatic bonds as type 4 (default: Kekule form)\n"
    "  --standardize STEPS  RDKit standardisation before conversion, a comma list of\n"
    "                     cleanup, largest-fragment, neutralize, canonical-order\n"
    "                     (default: none)\n";

namespace {

[[noreturn]] void usageError(const std::string& why) { fatal(why + "\n" + kConvertUsage); }

}  // namespace

ConvertOptions parseConvertOptions(int argc, char** argv) {
  ConvertOptions o;
  std::string format, delimiter;
  bool csvOnly = false, sdOnly = false;
  const std::vector<std::pair<const char*, std::string*>> valued = {
      {"-o", &o.output},           {"--index", &o.index},         {"--format", &format},
      {"--delimiter", &delimiter}, {"--smiles-col", &o.smilesCol}, {"--target-col", &o.targetCol},
      {"--logp-col", &o.logPCol},  {"--id-col", &o.idCol},         {"--target-prop", &o.targetProp},
      {"--logp-prop", &o.logPProp}, {"--id-prop", &o.idProp}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      return o;
    }
    if (arg == "--explicit-h") {
      o.record.explicitH = true;
      continue;
    }
    if (arg == "--aromatic") {
      o.record.aromatic = true;
      continue;
    }
    if (arg == "--standardize") {
      if (i + 1 >= argc) usageError(arg + " needs a value");
      if (!parseStandardize(argv[++i], o.record.standardize))
        usageError(std::string("--standardize takes none or a comma list of cleanup, largest-fragment, neutralize, canonical-order, not ") +
                   argv[i]);
      continue;
    }
    // A target flag given again adds a target.
    const bool column = arg == "--target-col" && !o.targetCol.empty();
    if (column || (arg == "--target-prop" && !o.targetProp.empty())) {
      if (i + 1 >= argc) usageError(arg + " needs a value");
      const std::string name = argv[++i];
      const std::string& first = column ? o.targetCol : o.targetProp;
      std::vector<std::string>& more = column ? o.moreTargetCols : o.moreTargetProps;
      if (name == first || std::find(more.begin(), more.end(), name) != more.end())
        usageError(arg + " " + name + " is given twice");
      more.push_back(name);
      (column ? csvOnly : sdOnly) = true;
      continue;
    }
    bool matched = false;
    for (const auto& [flag, target] : valued) {
      if (arg != flag) continue;
      if (i + 1 >= argc) usageError(arg + " needs a value");
      *target = argv[++i];
      matched = true;
      const std::string f = flag;
      if (endsWith(f, "-col") || f == "--delimiter") csvOnly = true;
      if (endsWith(f, "-prop")) sdOnly = true;
    }
    if (matched) continue;
    if (!arg.empty() && arg[0] == '-') usageError("unknown option " + arg);
    if (!o.input.empty()) usageError("more than one input file: " + o.input + " and " + arg);
    o.input = arg;
  }
  if (o.input.empty()) usageError("no input file");
  if (o.output.empty()) usageError("no output file (-o)");
  if (o.output == "-") usageError("-o - would be standard output, but the data set file has its row map beside it; name the file");
  if (o.index.empty()) o.index = o.output + ".ids";

  if (format.empty()) {
    const std::string name = lowercase(o.input);
    format = endsWith(name, ".sdf") || endsWith(name, ".sd") || endsWith(name, ".mol") ? "sdf" : "csv";
  }
  if (format == "csv") {
    o.format = ConvertOptions::Format::csv;
  } else if (format == "sdf") {
    o.format = ConvertOptions::Format::sdf;
  } else {
    usageError("unknown format " + format + " (csv or sdf)");
  }
  if (o.format == ConvertOptions::Format::csv && sdOnly)
    usageError("--target-prop, --logp-prop and --id-prop are for SD input; use the -col options for CSV");
  if (o.format == ConvertOptions::Format::sdf && csvOnly)
    usageError("the -col options and --delimiter are for CSV input; use the -prop options for SD");
  if (delimiter == "tab" || delimiter == "\\t") {
    o.delimiter = '\t';
  } else if (delimiter.size() == 1 && delimiter != "\"") {
    o.delimiter = delimiter[0];
  } else if (!delimiter.empty()) {
    usageError("the delimiter must be one character");
  }
  if (endsWith(lowercase(o.input), ".tsv") && delimiter.empty()) o.delimiter = '\t';
  return o;
}

}  // namespace tarnel
