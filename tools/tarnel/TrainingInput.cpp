#include "TrainingInput.h"

#include <filesystem>
#include <iostream>
#include <sstream>

#include "AvailableCores.h"
#include "ConvertOptions.h"
#include "Converter.h"
#include "CsvReader.h"
#include "CsvSource.h"
#include "Error.h"
#include "OptionRow.h"
#include "General.h"
#include "PredictFile.h"
#include "Sha256.h"
#include "TextHelpers.h"
#include "TextFiles.h"
#include "Version.h"
#include "ThreadPool.h"

namespace tarnel {


const char* const kInputOptionsHelp =
    "Input (CSV of SMILES, SD file, or a data set file; the format follows the name, or --format):\n"
    "  --smiles-col NAME    CSV column of the SMILES (default smiles)\n"
    "  --target-col NAME    CSV column of the value to learn (required for CSV); given\n"
    "                       again, one more target of the same model, in that order\n"
    "                       (an empty cell is a missing label)\n"
    "  --logp-col NAME      CSV column of logP (default: RDKit's Crippen logP)\n"
    "  --id-col NAME        CSV column of the molecule names\n"
    "  --target-prop NAME   SD data item of the value to learn (required for SD);\n"
    "                       repeatable as --target-col\n"
    "  --logp-prop NAME     SD data item of logP (default: RDKit's Crippen logP)\n"
    "  --id-prop NAME       SD data item of the names (default: the title line)\n"
    "  --delimiter C        CSV field separator (default ',', 'tab' for a tab)\n"
    "  --format F           csv, sdf or dataset\n"
    "Conversion (recorded in the model; prediction converts the same way):\n"
    "  --explicit-h         keep hydrogens as atoms (default: heavy atoms only)\n"
    "  --aromatic           aromatic bonds as their own type (default: Kekule form)\n"
    "  --standardize STEPS  RDKit standardisation first, a comma list of cleanup,\n"
    "                       largest-fragment, neutralize, canonical-order (atoms in\n"
    "                       RDKit's canonical order; default: none)\n";

const char* const kTrainingOptionsHelp =
    "Training:\n"
    "  --models M           seed models (default 5); model k gets seed B + k\n"
    "  --options FILE       model options (\"key value\" lines) over the defaults;\n"
    "                       the flags of the model options below override it\n"
    "  --validation SHARE   share of the molecules that chooses the kept epochs (default 0.1)\n"
    "  --seed S             seed of the validation choice (default 1)\n"
    "  --task T             regression (default) or classification: every target a\n"
    "                       0/1 label, predicted as the probability of class 1\n"
    "  --balance            with classification: each target's rarer class weighted up\n"
    "  -j, --jobs N         models trained at once (default: the cores, at most M)\n"
    "  --verbose            pass the trainer's text through to standard error\n";

// Each entry is the long name, the short letter (0 for none) and whether a value follows.
// convertOptionsOf passes these flags on to the converter's parser under the same names, so a new
// one must be known there too.
std::vector<CliOption> inputOptions() {
  return {{"smiles-col", 0, true},  {"target-col", 0, true}, {"logp-col", 0, true},  {"id-col", 0, true},
          {"target-prop", 0, true}, {"logp-prop", 0, true},  {"id-prop", 0, true},   {"delimiter", 0, true},
          {"format", 0, true},      {"explicit-h", 0, false}, {"aromatic", 0, false}, {"standardize", 0, true}};
}

std::vector<CliOption> trainingOptions() {
  std::vector<CliOption> known = {{"models", 'M', true}, {"options", 0, true}, {"validation", 0, true},
                                  {"seed", 0, true},     {"jobs", 'j', true},    {"verbose", 0, false},
                                  {"task", 0, true},     {"balance", 0, false}};
  for (const tarnel::OptionRow& entry : tarnel::optionTable())
    if (*entry.flag != 0) known.push_back({entry.flag, 0, true});
  return known;
}

std::string modelOptionsHelp() {
  std::string help = "Model options (docs/options.md; the default, then the options-file key):\n";
  for (const tarnel::OptionRow& entry : tarnel::optionTable()) {
    if (*entry.flag == 0) continue;
    std::string left = std::string("  --") + entry.flag + " " + (entry.integer ? "N" : "X");
    // Pads the flag to 30 characters so that the descriptions line up. A longer one still keeps
    // one space: 12 characters grow to 30, but 35 grow to 36.
    left.resize(std::max<std::size_t>(left.size() + 1, 30), ' ');
    help += left + entry.help + " (" + entry.valueText(entry.defaultValue) + ", " + entry.key + ")\n";
  }
  return help;
}

// A path that does not exist and an empty directory both pass. The error_code overloads keep file
// system errors from throwing; a directory that cannot be listed counts as not empty and is
// refused.
void refuseUsedDirectory(const CliArgs& args, const std::string& dir) {
  std::error_code error;
  if (std::filesystem::exists(dir, error) &&
      !(std::filesystem::is_directory(dir, error) && std::filesystem::is_empty(dir, error)))
    args.fail(dir + " already exists and is not an empty directory; choose another -o or remove it");
}

namespace {

// The converter's argument vector for these options, so its own parser (and
// its checks of which options fit which format) decides.
ConvertOptions convertOptionsOf(const CliArgs& args, const std::string& input) {
  std::vector<std::string> words = {"tarnelConvert", input, "-o", "(in memory)"};
  for (const CliOption& o : inputOptions()) {
    if (!args.has(o.name)) continue;
    if (!o.takesValue) {
      words.push_back(std::string("--") + o.name);
      continue;
    }
    // A target flag given again is one more target; any other keeps its last value.
    const bool repeatable = std::string(o.name) == "target-col" || std::string(o.name) == "target-prop";
    for (const std::string& value : repeatable ? args.texts(o.name) : std::vector<std::string>{args.text(o.name)}) {
      words.push_back(std::string("--") + o.name);
      words.push_back(value);
    }
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  try {
    return parseConvertOptions(static_cast<int>(argv.size()), argv.data());
  } catch (const Fatal& e) {
    // The converter appends its own usage text; the first line is the reason.
    const std::string message = e.message();
    args.fail(message.substr(0, message.find('\n')));
  }
}

// A target column of nothing but 0 and 1, learnt as a measured value, was
// most likely meant as classes: said, and trained as asked.
void noteClassLikeTargets(const std::string& text, const ConvertOptions& o, const std::string& command) {
  if (o.format != ConvertOptions::Format::csv || o.classLabels) return;
  std::istringstream in(text);
  CsvReader reader(in, o.delimiter);
  CsvRow row;
  if (!reader.readRow(row)) return;
  std::vector<std::string> names = {o.targetCol};
  names.insert(names.end(), o.moreTargetCols.begin(), o.moreTargetCols.end());
  std::vector<std::size_t> columns;
  for (const std::string& name : names) columns.push_back(static_cast<std::size_t>(findColumn(row.fields, name, o.input)));
  std::vector<long> zeros(names.size(), 0), ones(names.size(), 0), others(names.size(), 0);
  while (reader.readRow(row))
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::string cell = columns[k] < row.fields.size() ? trimmed(row.fields[columns[k]]) : std::string();
      double value = 0;
      if (cell.empty()) continue;
      if (!parseWholeReal(cell, value) || (value != 0 && value != 1)) ++others[k];
      else ++(value == 0 ? zeros : ones)[k];
    }
  for (std::size_t k = 0; k < names.size(); ++k)
    if (others[k] == 0 && zeros[k] > 0 && ones[k] > 0)
      std::cerr << "tarnel " << command << ": note: every value of " << names[k]
                << " is 0 or 1, learnt here as a measured value; --task classification learns classes "
                   "(and predicts the probability of class 1)\n";
}

}  // namespace

TrainingTable readTrainingInput(const CliArgs& args, const std::string& command, const std::string& input,
                                Manifest& m, bool classification) {
  m.programVersion = kTarnelVersion;
  m.input = input;
  // Read once: a pipe gives its text only once, and the checksum is of what trains.
  const std::string text = readWholeFile(input);
  m.inputSha256 = sha256Hex(text);
  const std::string format = args.has("format") ? args.text("format") : formatOfPath(input);
  if (format == "dataset") {
    for (const CliOption& o : inputOptions())
      if (args.has(o.name) && std::string(o.name) != "format")
        args.fail(std::string("--") + o.name + " is for CSV and SD input; a data set file is read as it is");
    m.conversion.inputFormat = "dataset";
    m.targetSource = "data set records";
    return dataSetTable(text, input);
  }
  if (format != "csv" && format != "sdf") args.fail("--format takes csv, sdf or dataset, not " + format);
  ConvertOptions o = convertOptionsOf(args, input);
  o.classLabels = classification;
  if (o.format == ConvertOptions::Format::csv && o.targetCol.empty())
    args.fail("--target-col is required: the CSV column of the value to learn");
  if (o.format == ConvertOptions::Format::sdf && o.targetProp.empty())
    args.fail("--target-prop is required: the SD data item of the value to learn");
  noteClassLikeTargets(text, o, command);
  std::ostringstream report;
  std::istringstream in(text);
  const ConvertedData data = convertInMemory(o, in, report);
  std::istringstream lines(report.str());
  std::string line;
  const std::string prefix = "tarnelConvert: ";
  while (std::getline(lines, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    std::cerr << "tarnel " << command << ": " << line << '\n';
  }
  const bool csv = o.format == ConvertOptions::Format::csv;
  m.conversion.inputFormat = csv ? "csv" : "sdf";
  m.conversion.record = o.record;
  m.conversion.logPSource = csv ? o.logPCol : o.logPProp;
  m.conversion.smilesColumn = csv ? o.smilesCol : "smiles";
  m.targetSource = csv ? o.targetCol : o.targetProp;
  TrainingTable table;
  const std::vector<std::string>& more = csv ? o.moreTargetCols : o.moreTargetProps;
  if (!more.empty()) {
    table.targetNames = {m.targetSource};
    table.targetNames.insert(table.targetNames.end(), more.begin(), more.end());
  }
  table.classification = classification;
  table.records = data.records;
  table.ids = data.ids;
  table.smiles = data.smiles;
  table.rows = data.rows;
  table.read = data.summary.read;
  table.skipped = data.summary.skipped;
  return table;
}

void defaultTreesHead(const CliArgs& args, const TrainingTable& table, TrainSettings& settings) {
  // Whether the options file sets the key (one it leaves out keeps -1).
  const auto inFile = [&](int tarnel::ModelOptions::*key) {
    if (!args.has("options")) return false;
    tarnel::ModelOptions named;
    named.*key = -1;
    try {
      readModelOptions(args.text("options"), named);
    } catch (const tarnel::OptionError&) {
      return true;  // trainingSettings has refused it already
    }
    return named.*key != -1;
  };
  const auto given = [&](const char* flag, int tarnel::ModelOptions::*key) { return args.has(flag) || inFile(key); };
  bool allSmiles = table.molecules() > 0;
  for (int i = 0; i < table.molecules() && allSmiles; ++i)
    allSmiles = i < static_cast<int>(table.smiles.size()) && !table.smiles[i].empty();
  if (!given("trees-head", &tarnel::ModelOptions::treesHead) && allSmiles) settings.options.treesHead = 1;
  if (settings.options.treesHead == 0) return;
  // The wider descriptors gained on every data set and fold kind measured.
  if (!given("trees-features", &tarnel::ModelOptions::treesFeatures)) settings.options.treesFeatures = 1;
  // Learning from the validation molecules too, once they chose the rounds, gained on every
  // development set and fold kind measured (per-seed learned trees do not refit).
  if (!given("trees-refit", &tarnel::ModelOptions::treesRefit) && settings.options.treesLearned == 0)
    settings.options.treesRefit = 1;
  // For classification three quarters trees beat the mean on Ames and Tox21.
  // (Trees alone take no weighting; an explicit --trees-alone 0 is the default and changes nothing.)
  if (settings.options.classification != 0 && !given("trees-weighted", &tarnel::ModelOptions::treesWeighted) &&
      settings.options.treesAlone == 0)
    settings.options.treesWeighted = 1;
}

TrainSettings trainingSettings(const CliArgs& args) {
  TrainSettings s;
  s.options = defaultTrainOptions();
  if (args.has("options")) {
    const std::string path = args.text("options");
    readModelOptions(path, s.options);
    s.options.folds = 1;
    checkModelOptions(s.options, path);
  }
  for (const tarnel::OptionRow& entry : tarnel::optionTable()) {
    if (*entry.flag == 0 || !args.has(entry.flag)) continue;
    const std::string flag = std::string("--") + entry.flag;
    try {
      setModelOption(s.options, entry.key, args.text(entry.flag), flag);
    } catch (const tarnel::OptionError& e) {
      args.fail(e.what());
    }
    const std::string problem = entry.rangeProblem(entry.value(s.options));
    if (!problem.empty()) args.fail(flag + " " + problem);
  }
  try {
    tarnel::checkModelOptions(s.options, args.has("options") ? args.text("options") + " and the flags" : "the flags");
  } catch (const tarnel::OptionError& e) {
    args.fail(e.what());
  }
  if (args.has("task")) {
    const std::string task = args.text("task");
    if (task != "regression" && task != "classification")
      args.fail("--task takes regression or classification, not " + task);
    s.options.classification = task == "classification" ? 1 : 0;
  }
  if (args.has("balance")) {
    if (s.options.classification == 0) args.fail("--balance weights the rarer class: it needs --task classification");
    s.options.balance = 1;
  }
  s.models = static_cast<int>(args.integer("models", 5, 1, 1000));
  s.validationShare = args.real("validation", 0.1);
  if (!(s.validationShare > 0 && s.validationShare < 1)) args.fail("--validation takes a share between 0 and 1");
  s.splitSeed = static_cast<std::uint64_t>(args.integer("seed", 1, 0, 2147483647LL));
  s.threads = static_cast<int>(args.integer("jobs", std::min(s.models, tarnel::availableCores()), 1, 4096));
  if (args.has("verbose")) s.verbose = &std::cerr;
  checkTrainSettings(s);
  return s;
}

}  // namespace tarnel
