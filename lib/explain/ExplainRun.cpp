#include "ExplainRun.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

#include "General.h"
#include "StagedDirectory.h"

namespace tarnel {


const char* const kExplainUsage =
    "USAGE: tarnelExplain -md DIR -i INPUT.csv -o OUTDIR [options]\n"
    "  Per-atom contributions to the predictions of the seed models DIR/fold0/model<M>\n"
    "  (the prediction program's layout) for the SMILES of INPUT.csv.\n"
    "  -m M[,M...]        seed models (default 0); the mean over them is explained\n"
    "  -f F               fold of the models (default 0)\n"
    "  --smiles-col NAME  column of the SMILES (default \"smiles\")\n"
    "  --id-col NAME      column of the molecule names\n"
    "  --logp-col NAME    column of logP (default: RDKit's Crippen logP)\n"
    "  --explicit-h       convert with hydrogens as atoms, as the model was\n"
    "  --aromatic         convert with aromatic bonds, as the model was\n"
    "  --label TEXT       units of the predicted quantity, for the pictures\n"
    "  --no-pictures      CSV files only\n"
    "  --per-seed         also one column per seed model\n"
    "  --keep-hydrogens   draw hydrogens as atoms instead of folding them onto their heavy atom\n";

namespace {

[[noreturn]] void usageError(const std::string& why) { fatal("tarnelExplain: " + why + "\n" + kExplainUsage); }

std::vector<int> parseModelList(const std::string& text) {
  std::vector<int> models;
  std::string part;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int m = 0;
    if (!parseWholeInt(part, m) || m < 0) usageError("-m takes model numbers separated by commas, not \"" + text + "\"");
    models.push_back(m);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return models;
}

}  // namespace

ExplainArgs parseExplainArgs(int argc, char** argv) {
  ExplainArgs a;
  ExplainRequest& r = a.request;
  std::string modelDir;
  int fold = 0;
  std::vector<int> models = {0};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) usageError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      a.help = true;
      return a;
    } else if (arg == "-md") {
      modelDir = value();
    } else if (arg == "-i") {
      r.input.path = value();
    } else if (arg == "-o") {
      r.outDir = value();
    } else if (arg == "-f") {
      const std::string f = value();
      if (!parseWholeInt(f, fold) || fold < 0) usageError("-f takes a fold number, not \"" + f + "\"");
    } else if (arg == "-m") {
      models = parseModelList(value());
    } else if (arg == "--smiles-col") {
      r.conversion.smilesColumn = value();
    } else if (arg == "--id-col") {
      r.input.idColumn = value();
    } else if (arg == "--logp-col") {
      r.conversion.logPSource = value();
    } else if (arg == "--label") {
      r.files.units = value();
    } else if (arg == "--explicit-h") {
      r.conversion.record.explicitH = true;
    } else if (arg == "--aromatic") {
      r.conversion.record.aromatic = true;
    } else if (arg == "--per-seed") {
      r.files.perSeed = true;
    } else if (arg == "--no-pictures") {
      r.files.pictures = false;
    } else if (arg == "--keep-hydrogens") {
      r.files.foldHydrogens = false;
    } else {
      usageError("unknown option " + arg);
    }
  }
  if (modelDir.empty() || r.input.path.empty() || r.outDir.empty()) usageError("-md, -i and -o are needed");
  r.seeds = runLayoutModels(modelDir, fold, models);
  return a;
}

namespace {

// With a trees head, each row's prediction of the whole model (as tarnel
// predict gives it; NaN where it has none); empty for a model without one.
std::vector<double> wholeModelPredictions(const Model& model, const std::vector<InputMolecule>& inputs,
                                          const std::vector<Molecule*>& molecules, const std::vector<std::size_t>& where,
                                          int target) {
  if (!model.needsSmiles()) return {};
  std::vector<std::string> smiles;
  for (const std::size_t i : where) smiles.push_back(inputs[i].smiles);
  std::vector<MoleculePrediction> predicted(molecules.size());
  model.predict(molecules.data(), smiles.data(), static_cast<int>(molecules.size()), 1, predicted.data());
  std::vector<double> whole(inputs.size(), std::numeric_limits<double>::quiet_NaN());
  for (std::size_t k = 0; k < where.size(); ++k)
    if (predicted[k].ok()) whole[where[k]] = predicted[k].predictions[static_cast<std::size_t>(target)];
  return whole;
}

}  // namespace

ExplainSummary explainFile(const ExplainRequest& request) {
  // Files of an earlier explanation are ours to replace; anything else in the
  // directory is not.
  std::error_code exists;
  if (std::filesystem::is_directory(request.outDir, exists) && !std::filesystem::is_empty(request.outDir, exists) &&
      !std::filesystem::exists(request.outDir + "/explain.log", exists))
    fatal("the output directory " + request.outDir + " exists and holds other files; name a new or empty one\n");
  const std::unique_ptr<const Model> model = request.seeds.empty()
                                                 ? std::make_unique<const Model>(request.modelDir)
                                                 : Model::openRunLayout(request.seeds, request.conversion);
  const std::vector<std::string>& names = model->targetNames();
  int target = 0;
  if (!request.target.empty()) {
    const auto at = std::find(names.begin(), names.end(), request.target);
    if (at == names.end()) {
      std::string known;
      for (const std::string& name : names) known += (known.empty() ? "" : ", ") + name;
      fatal("the model has no target " + request.target + " (its targets: " + known + ")\n");
    }
    target = static_cast<int>(at - names.begin());
  }
  ExplanationOptions files = request.files;
  files.logit = model->classification();
  if (files.logit && files.units == ExplanationOptions().units) files.units = "logit";
  const std::vector<InputMolecule> inputs = readInputMolecules(*model, request.input);
  std::vector<Molecule*> molecules;
  std::vector<std::string> smiles;
  std::vector<std::size_t> where;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    if (inputs[i].ok()) {
      molecules.push_back(inputs[i].molecule.get());
      smiles.push_back(inputs[i].smiles);
      where.push_back(i);
    }
  // Nothing to explain: the earlier output (or none) stays as it was.
  if (molecules.empty()) {
    const std::string first =
        inputs.empty() ? "" : " (row " + std::to_string(inputs[0].row) + ": " + inputs[0].status + ")";
    fatal("no molecule of " + request.input.path + " could be converted" + first + "; " + request.outDir +
          " is left as it was\n");
  }
  // The new output is built beside the old one and takes its place only when
  // complete, so a failed run leaves the earlier pictures and the table that
  // names them.
  tarnel::StagedDirectory staged(request.outDir);
  const std::vector<double> whole = wholeModelPredictions(*model, inputs, molecules, where, target);
  std::vector<ExplainedMolecule> explained(inputs.size());
  {
    const std::vector<ExplainedMolecule> some =
        model->explain(molecules.data(), smiles.data(), static_cast<int>(molecules.size()),
                       OutputSplitter::kDefaultPanels, OutputSplitter::kDefaultTolerance, target);
    for (std::size_t k = 0; k < some.size(); ++k) explained[where[k]] = some[k];
    // The run's log names what was explained with; the networks' own text is not kept.
    std::ofstream log(staged.path() + "/explain.log");
    if (!log) fatal("cannot write " + request.outDir + "/explain.log\n");
    log << "model " << (request.seeds.empty() ? request.modelDir : request.seeds[0].modelDir) << '\n'
        << "input " << request.input.path << '\n';
    if (names.size() > 1) log << "target " << names[static_cast<std::size_t>(target)] << '\n';
    log.close();
    if (!log) fatal("cannot write " + request.outDir + "/explain.log\n");
  }
  ExplainSummary summary;
  summary.rows = static_cast<long>(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) summary.explained += inputs[i].ok() && explained[i].ok() ? 1 : 0;
  writeExplanation(staged.path(), inputs, explained, files, whole);
  staged.commit();
  return summary;
}

}  // namespace tarnel
