// The extension tarnel._tarnel: a thin binding over the front door's library.
// Model logic stays in C++; this file only moves values across and releases
// the interpreter lock while the library trains or predicts.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CrossValidation.h"
#include "Error.h"
#include "ReportExtras.h"
#include "FoldPlan.h"
#include "General.h"
#include "InputExamination.h"
#include "ModelManifest.h"
#include "ModelOptions.h"
#include "MoleculeFeatures.h"
#include "NearestName.h"
#include "OptionRow.h"
#include "MoleculeInputs.h"
#include "LineSink.h"
#include "ModelDirectory.h"
#include "Model.h"
#include "Sha256.h"
#include "TrainModels.h"
#include "Version.h"
#include "myOptions.h"
#ifdef TARNEL_HAVE_EXPLAIN
#include "CvReportPage.h"
#endif

using namespace tarnel;

namespace py = pybind11;

namespace {

// Library messages end with a line end; Python's do not.
// The options the trainer itself accepts: tarnelCV's checks, then the trainer's
// own reader and range checks on the text it would read.
void checkOptions(const tarnel::ModelOptions& options) {
  checkModelOptions(options, "the estimator's options");
  std::istringstream text(modelOptionsText(options));
  myOptions(text).validate();
}

// The defaults with the values given by options-file key; the values' types
// were checked against the table by the estimator.
tarnel::ModelOptions modelOptions(const py::dict& values) {
  // Starts from a full set of defaults, so a key the dict leaves out keeps its default value.
  tarnel::ModelOptions options = defaultTrainOptions();
  for (const auto& item : values) {
    const std::string key = py::cast<std::string>(item.first);
    const tarnel::OptionRow* entry = tarnel::findOption(key);
    // An option with an empty Python name is not offered to Python, and giving its key fails in
    // the same way as an unknown key.
    if (entry == nullptr || *entry->python == 0) throw py::value_error("no model option " + key);
    // The table row holds a pointer to the member for this option, and the integer flag tells
    // which of the two pointers to use. A value that does not convert to that type makes the cast
    // throw.
    if (entry->integer)
      options.*(entry->intMember) = py::cast<int>(item.second);
    else
      options.*(entry->realMember) = py::cast<double>(item.second);
  }
  // Checked once all values are in, so the check sees the final combination and the order of the
  // dict does not matter.
  checkOptions(options);
  return options;
}

// Describes the options to Python in table order, so that the Python side can take names, defaults
// and ranges from here and needs no copy of its own.
py::list optionTableList() {
  py::list rows;
  for (const tarnel::OptionRow& entry : tarnel::optionTable()) {
    if (*entry.python == 0) continue;
    py::dict row;
    row["key"] = entry.key;
    row["python"] = entry.python;
    // The switch test comes first so that a switch is reported as one even when its value is
    // stored as an integer.
    row["type"] = entry.isSwitch() ? "switch" : entry.integer ? "int" : "real";
    // The table keeps every default in one numeric field; the cast makes an integer option arrive
    // in Python as 3 and not as 3.0.
    if (entry.integer)
      row["default"] = static_cast<int>(entry.defaultValue);
    else
      row["default"] = entry.defaultValue;
    row["low"] = entry.low;
    row["low_open"] = entry.lowOpen;
    row["high"] = entry.high;
    row["range"] = entry.rangeText();
    row["help"] = entry.help;
    rows.append(row);
  }
  return rows;
}

py::dict manifestDict(const Manifest& m) {
  py::dict d;
  d["format_version"] = m.formatVersion;
  d["program_version"] = m.programVersion;
  d["command_line"] = m.commandLine;
  d["input"] = m.input;
  d["input_sha256"] = m.inputSha256;
  d["input_format"] = m.conversion.inputFormat;
  d["explicit_h"] = m.conversion.record.explicitH;
  d["aromatic"] = m.conversion.record.aromatic;
  d["standardize"] = standardizeText(m.conversion.record.standardize);
  d["logp_source"] = m.conversion.logPSource;
  d["smiles_column"] = m.conversion.smilesColumn;
  d["target_source"] = m.targetSource;
  d["targets"] = m.targetNames();
  d["task"] = m.classification() ? "classification" : "regression";
  d["balance"] = m.options.balance != 0;
  d["molecules_read"] = m.moleculesRead;
  d["molecules_skipped"] = m.moleculesSkipped;
  d["training_molecules"] = m.trainingMolecules;
  d["validation_molecules"] = m.validationMolecules;
  d["validation_share"] = m.validationShare;
  d["split_seed"] = m.splitSeed;
  py::dict options;  // by the options file's keys
  for (const tarnel::OptionRow& entry : tarnel::optionTable()) {
    if (*entry.python == 0) continue;
    if (entry.integer)
      options[entry.key] = m.options.*(entry.intMember);
    else
      options[entry.key] = m.options.*(entry.realMember);
  }
  d["options"] = options;
  d["vocabulary"] = m.vocabulary;
  d["max_children"] = m.maxChildren;
  d["bounds"] = m.bounds;
  py::list seeds, epochs;
  for (const SeedModel& s : m.models) {
    seeds.append(s.seed);
    epochs.append(s.keptEpochs);
  }
  d["seeds"] = seeds;
  d["kept_epochs"] = epochs;
  return d;
}

// Serves as the constructor of ConvertSettings in Python, so settings made there have passed the
// check on the standardize text.
RecordSettings makeSettings(bool explicitH, bool aromatic, const std::string& standardize) {
  RecordSettings s;
  s.explicitH = explicitH;
  s.aromatic = aromatic;
  // The parser fills s.standardize and returns false for text it does not accept, which becomes a
  // ValueError quoting that text.
  if (!parseStandardize(standardize, s.standardize))
    throw py::value_error("standardize must be \"none\" or steps among cleanup, largest-fragment, neutralize "
                          "joined by commas, not \"" + standardize + "\"");
  return s;
}

// The settings and the manifest's description of training on a table from Python.
struct PythonTraining {
  TrainSettings settings;
  Manifest description;
};

PythonTraining pythonTraining(const TrainingTable& table, const py::dict& optionValues, int models,
                              double validationShare, std::uint64_t splitSeed, int threads,
                              const RecordSettings& record, const std::string& logPSource,
                              const std::string& smilesColumn, const std::string& description, bool balance) {
  tarnel::ModelOptions options = modelOptions(optionValues);
  // The task is the table's (its labels were read as classes or as values).
  options.classification = table.classification ? 1 : 0;
  if (balance && !table.classification)
    throw py::value_error("balance weights the rarer class: it needs a table of classes (classification=True)");
  options.balance = balance ? 1 : 0;
  if (models < 1) throw py::value_error("n_models must be at least 1");
  if (threads < 1) throw py::value_error("n_jobs must give at least one thread");
  PythonTraining t;
  t.settings.options = options;
  t.settings.models = models;
  t.settings.validationShare = validationShare;
  t.settings.splitSeed = splitSeed;
  t.settings.threads = threads;
  Manifest& manifest = t.description;
  manifest.programVersion = kTarnelVersion;
  manifest.commandLine = description;
  manifest.input = "(Python)";
  manifest.inputSha256 = sha256Hex(table.dataSetText());
  manifest.conversion.inputFormat = "csv";
  manifest.conversion.record = record;
  manifest.conversion.logPSource = logPSource;
  manifest.conversion.smilesColumn = smilesColumn;
  manifest.targetSource = "y";
  return t;
}

// Trains into dir as `tarnel train` does with the same rows and settings.
py::dict train(const TrainingTable& table, const std::string& dir, const py::dict& options, int models,
               double validationShare, std::uint64_t splitSeed, int threads, const RecordSettings& record,
               const std::string& logPSource, const std::string& smilesColumn, const std::string& description,
               bool balance) {
  const PythonTraining t = pythonTraining(table, options, models, validationShare, splitSeed, threads, record,
                                          logPSource, smilesColumn, description, balance);
  Manifest trained;
  {
    py::gil_scoped_release unlocked;
    trained = trainModelDirectory(table, t.settings, t.description, dir);
  }
  return manifestDict(trained);
}

// Cross-validates into dir as `tarnel cv` does with the same rows and settings;
// split_seed also seeds the folds, as --seed does.
py::dict crossValidateTable(const TrainingTable& table, const std::string& dir, int folds, const py::dict& options,
                            int models, double validationShare, std::uint64_t splitSeed, int threads,
                            const RecordSettings& record, const std::string& logPSource,
                            const std::string& smilesColumn, const std::string& description,
                            const std::string& label, bool plots, bool balance) {
  const PythonTraining t = pythonTraining(table, options, models, validationShare, splitSeed, threads, record,
                                          logPSource, smilesColumn, description, balance);
  CrossValidationSettings cv;
  cv.dir = dir;
  cv.folds = folds;
  cv.report.label = label;
  cv.report.plots = plots;
  cv.report.html = reportExtras().html != nullptr;  // as tarnel cv: the page wherever this build can draw
  std::ostringstream text;
  CrossValidationOutcome outcome;
  {
    py::gil_scoped_release unlocked;
    outcome = crossValidate(table, t.settings, cv, t.description, text);
  }
  py::dict d;
  d["molecules"] = outcome.molecules;
  d["tested"] = outcome.tested;
  d["left_out"] = outcome.leftOut;
  d["report"] = text.str();
  return d;
}

// Pairs each text with its flag by position. The lengths are compared first because the loop
// indexes both lists by the same i. The result is a C++ copy that the callers can read without the
// interpreter lock.
std::vector<MoleculeText> moleculeTexts(const std::vector<std::string>& texts, const std::vector<bool>& molBlocks) {
  if (molBlocks.size() != texts.size()) throw py::value_error("one mol-block flag per molecule");
  std::vector<MoleculeText> out(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) out[i] = MoleculeText{texts[i], molBlocks[i]};
  return out;
}

// The molecules as the model's conversion makes them; null where it cannot.
std::vector<std::unique_ptr<Molecule>> modelMolecules(const Model& model, const std::vector<MoleculeText>& inputs,
                                                      const std::vector<double>& logP,
                                                      std::vector<std::string>& statuses,
                                                      std::vector<InputExamination>* examined = nullptr,
                                                      std::vector<std::uint64_t>* fingerprints = nullptr,
                                                      std::vector<std::string>* smiles = nullptr) {
  // An empty column name means that the model was trained with logP computed from the structure.
  const std::string& logPSource = model.manifest().conversion.logPSource;
  // This can throw while the caller has released the interpreter lock. That works because
  // py::value_error is an ordinary C++ exception: the Python error is set only after unwinding has
  // taken the lock back.
  if (!logPSource.empty() && logP.size() != inputs.size())
    throw py::value_error("the model takes logP from the column " + logPSource + ": give one logP per molecule");
  // For a model that computes logP, values given by the caller are dropped, so predictions use the
  // same source of logP as training did.
  return model.convertTexts(inputs, logPSource.empty() ? std::vector<double>() : logP, statuses, examined,
                            fingerprints, smiles);
}

// The molecules that converted, and the row each one came from.
struct Converted {
  // Borrowed pointers: the vector of unique_ptr they were taken from must outlive this struct.
  std::vector<Molecule*> molecules;
  // Ascending input positions, in step with molecules. If inputs 0 and 2 convert and 1 does not,
  // this is {0, 2}, and the result for molecule 1 goes to row 2.
  std::vector<std::size_t> rows;
  std::vector<std::string> smiles;  // per molecule, when given
};

// Closes the gaps that failed conversions leave, because the library takes an array of pointers
// without nulls. The callers use rows to put the results back in their places.
Converted converted(const std::vector<std::unique_ptr<Molecule>>& molecules,
                    const std::vector<std::string>& smiles = {}) {
  Converted out;
  for (std::size_t i = 0; i < molecules.size(); ++i)
    if (molecules[i]) {
      out.molecules.push_back(molecules[i].get());
      out.rows.push_back(i);
      // Without SMILES the list stays empty, which suits explain; predict and domainOf hand the
      // list to the library and so must pass it.
      if (!smiles.empty()) out.smiles.push_back(smiles[i]);
    }
  return out;
}

// A 1-D array as one target column, a 2-D (rows, K) array as K columns.
std::vector<std::vector<double>> targetColumns(const py::array_t<double, py::array::c_style | py::array::forcecast>& y) {
  if (y.ndim() == 1) {
    const double* v = y.data();
    return {std::vector<double>(v, v + y.shape(0))};
  }
  if (y.ndim() != 2 || y.shape(1) < 1) throw py::value_error("targets must be a 1-D array or a 2-D array of rows");
  const py::ssize_t rows = y.shape(0), K = y.shape(1);
  std::vector<std::vector<double>> columns(static_cast<std::size_t>(K), std::vector<double>(static_cast<std::size_t>(rows)));
  const double* v = y.data();
  for (py::ssize_t i = 0; i < rows; ++i)
    for (py::ssize_t k = 0; k < K; ++k) columns[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = v[i * K + k];
  return columns;
}

// "y" for one target (as a model trained from Python has always named it), y0, y1, ... for several.
std::vector<std::string> defaultTargetNames(std::size_t K) {
  if (K == 1) return {"y"};
  std::vector<std::string> names;
  for (std::size_t k = 0; k < K; ++k) names.push_back("y" + std::to_string(k));
  return names;
}

// Predictions: mean and spread over the seed models, each molecule's status
// (tarnel predict's: "ok" with what the model cannot see, or the reason), and
// each seed model's own prediction (NaN where there is no prediction).
py::tuple predict(const Model& model, const std::vector<std::string>& texts,
                  const std::vector<bool>& molBlocks, const std::vector<double>& logP, int threads) {
  if (threads < 1) throw py::value_error("n_jobs must give at least one thread");
  const Model& predictor = model;
  const std::vector<MoleculeText> inputs = moleculeTexts(texts, molBlocks);
  std::vector<MoleculePrediction> out(inputs.size());
  std::vector<std::string> rowStatuses(inputs.size());  // as tarnel predict's status column
  {
    py::gil_scoped_release unlocked;
    std::vector<std::string> statuses, smiles;
    std::vector<InputExamination> examined;
    const std::vector<std::unique_ptr<Molecule>> molecules =
        modelMolecules(predictor, inputs, logP, statuses, &examined, nullptr, &smiles);
    const Converted ok = converted(molecules, smiles);
    for (std::size_t i = 0; i < molecules.size(); ++i)
      if (!molecules[i]) out[i].status = rowStatuses[i] = statuses[i];
    std::vector<MoleculePrediction> predicted(ok.molecules.size());
    predictor.predict(ok.molecules.data(), ok.smiles.data(), static_cast<int>(ok.molecules.size()), threads,
                      predicted.data());
    const bool largestFragment = predictor.manifest().conversion.record.standardize.largestFragment;
    for (std::size_t j = 0; j < predicted.size(); ++j) {
      const std::size_t i = ok.rows[j];
      rowStatuses[i] = predicted[j].ok() ? okStatus(examined[i])
                                         : refusalStatus(predicted[j].status, examined[i], largestFragment);
      out[i] = std::move(predicted[j]);
    }
  }
  const auto n = static_cast<py::ssize_t>(out.size());
  const auto seeds = static_cast<py::ssize_t>(predictor.seedModels());
  const auto K = static_cast<py::ssize_t>(predictor.targets());
  // One target: (n), (n), (n, seeds) as before; K targets: (n, K), (n, K), (n, seeds, K).
  const std::vector<py::ssize_t> shape = K == 1 ? std::vector<py::ssize_t>{n} : std::vector<py::ssize_t>{n, K};
  const std::vector<py::ssize_t> seedShape =
      K == 1 ? std::vector<py::ssize_t>{n, seeds} : std::vector<py::ssize_t>{n, seeds, K};
  py::array_t<double> mean(shape), spread(shape), perSeed(seedShape);
  double* meanView = mean.mutable_data();
  double* spreadView = spread.mutable_data();
  double* seedView = perSeed.mutable_data();
  py::list statuses;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (py::ssize_t i = 0; i < n; ++i) {
    const MoleculePrediction& p = out[static_cast<std::size_t>(i)];
    for (py::ssize_t t = 0; t < K; ++t) {
      meanView[i * K + t] = p.ok() ? p.predictions[static_cast<std::size_t>(t)] : nan;
      spreadView[i * K + t] = p.ok() ? p.spreads[static_cast<std::size_t>(t)] : nan;
      for (py::ssize_t k = 0; k < seeds; ++k) {
        const auto at = static_cast<std::size_t>(k * K + t);
        seedView[(i * seeds + k) * K + t] = p.ok() && at < p.perSeedTargets.size() ? p.perSeedTargets[at] : nan;
      }
    }
    statuses.append(rowStatuses[static_cast<std::size_t>(i)]);
  }
  return py::make_tuple(mean, spread, statuses, perSeed);
}

// Each molecule's applicability domain, as tarnel predict writes it: the
// similarity, the descriptor distance (NaN without a prediction) and whether
// it is in the domain (False without a prediction).
py::tuple domainOf(const Model& predictor, const std::vector<std::string>& texts, const std::vector<bool>& molBlocks,
                   const std::vector<double>& logP, int threads) {
  if (threads < 1) throw py::value_error("n_jobs must give at least one thread");
  // Null for a model without a domain. It is tested before any conversion work, and the pointer is
  // owned by the model.
  const ApplicabilityDomain* domain = predictor.domain();
  if (domain == nullptr)
    throw py::value_error("the model has no applicability domain (it was trained before domains were recorded, "
                          "or from a data set file without SMILES)");
  const std::vector<MoleculeText> inputs = moleculeTexts(texts, molBlocks);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every row starts as "no prediction", so the loop only has to overwrite the rows that have one.
  std::vector<DomainCheck> checks(inputs.size(), DomainCheck{nan, nan, false});
  {
    py::gil_scoped_release unlocked;
    std::vector<std::string> statuses, smiles;
    std::vector<std::uint64_t> bits;
    std::vector<InputExamination> examined;
    const std::vector<std::unique_ptr<Molecule>> molecules =
        modelMolecules(predictor, inputs, logP, statuses, &examined, &bits, &smiles);
    const Converted ok = converted(molecules, smiles);
    std::vector<MoleculePrediction> predicted(ok.molecules.size());
    // The predictions themselves are not returned. They are made for the descriptor that comes
    // with each one, which the distance is measured from.
    predictor.predict(ok.molecules.data(), ok.smiles.data(), static_cast<int>(ok.molecules.size()), threads,
                      predicted.data());
    for (std::size_t j = 0; j < predicted.size(); ++j) {
      // A molecule can convert and still fail to be predicted; its row then keeps the NaN values
      // and False set above.
      if (!predicted[j].ok()) continue;
      const std::size_t i = ok.rows[j];
      // Examinations and fingerprints are stored per input row, kMorganWords words each, so they
      // are indexed by i, while predictions are indexed by j. Row 2, for example, starts at word 2
      // * kMorganWords. A null pointer stands for the fingerprint of a molecule that was not
      // sanitized.
      checks[i] = domain->check(examined[i].sanitized ? bits.data() + i * kMorganWords : nullptr,
                                predicted[j].descriptor.data());
    }
  }
  const auto n = static_cast<py::ssize_t>(checks.size());
  py::array_t<double> similarity(n), distance(n);
  py::array_t<bool> inside(n);
  auto s = similarity.mutable_unchecked<1>();
  auto d = distance.mutable_unchecked<1>();
  auto in = inside.mutable_unchecked<1>();
  for (py::ssize_t i = 0; i < n; ++i) {
    const DomainCheck& c = checks[static_cast<std::size_t>(i)];
    s(i) = c.similarity;
    d(i) = c.distance;
    in(i) = c.inside;
  }
  return py::make_tuple(similarity, distance, inside);
}

// Each molecule's prediction interval from its mean and spread, as tarnel
// predict writes it (NaN where the mean is NaN).
py::tuple intervalBounds(const Model& model, const py::array_t<double>& mean, const py::array_t<double>& spread,
                         double coverage, int target) {
  if (target < 0 || target >= model.targets())
    throw py::value_error("the model has no target " + std::to_string(target) + " (it has " +
                          std::to_string(model.targets()) + ")");
  const IntervalCalibration* c = model.intervals(target);
  if (c == nullptr)
    throw py::value_error(model.classification()
                              ? "a classification model has no intervals: its predictions are probabilities"
                              : "the model has no intervals (it was trained before they were calibrated)");
  checkCoverage(coverage, "coverage");
  if (mean.ndim() != 1 || spread.ndim() != 1 || mean.shape(0) != spread.shape(0))
    throw py::value_error("mean and spread must be 1-D arrays of one length");
  const auto n = mean.shape(0);
  py::array_t<double> lower(n), upper(n);
  auto m = mean.unchecked<1>();
  auto s = spread.unchecked<1>();
  auto lo = lower.mutable_unchecked<1>();
  auto up = upper.mutable_unchecked<1>();
  for (py::ssize_t i = 0; i < n; ++i) {
    const Interval range = predictionInterval(*c, m(i), s(i), coverage);
    lo(i) = range.lower;
    up(i) = range.upper;
  }
  return py::make_tuple(lower, upper);
}

#ifdef TARNEL_HAVE_EXPLAIN
// Per-atom contributions, averaged over the seed models: per molecule a dict,
// or the reason it has none.
py::list explain(const Model& model, const std::vector<std::string>& texts,
                 const std::vector<bool>& molBlocks, const std::vector<double>& logP, int target) {
  if (target < 0 || target >= model.targets())
    throw py::value_error("the model has no target " + std::to_string(target) + " (it has " +
                          std::to_string(model.targets()) + ")");
  const std::vector<MoleculeText> inputs = moleculeTexts(texts, molBlocks);
  std::vector<std::string> statuses, smiles;
  std::vector<ExplainedMolecule> explained(inputs.size());
  {
    py::gil_scoped_release unlocked;
    const std::vector<std::unique_ptr<Molecule>> molecules =
        modelMolecules(model, inputs, logP, statuses, nullptr, nullptr, &smiles);
    const Converted ok = converted(molecules, smiles);
    std::vector<ExplainedMolecule> done =
        model.explain(ok.molecules.data(), ok.smiles.data(), static_cast<int>(ok.molecules.size()),
                      OutputSplitter::kDefaultPanels, OutputSplitter::kDefaultTolerance, target);
    for (std::size_t j = 0; j < done.size(); ++j) explained[ok.rows[j]] = std::move(done[j]);
  }
  py::list out;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const ExplainedMolecule& e = explained[i];
    if (statuses[i] != "ok" || !e.ok()) {
      out.append(statuses[i] != "ok" ? statuses[i] : e.status);
      continue;
    }
    const Contributions& c = e.result.mean;
    py::dict d;
    d["prediction"] = c.prediction;
    d["baseline"] = c.baseline;
    d["logp"] = c.logP;
    d["atoms"] = py::array_t<double>(static_cast<py::ssize_t>(c.atoms.size()), c.atoms.data());
    d["spread"] = e.result.spread;
    out.append(d);
  }
  return out;
}
#endif

}  // namespace

PYBIND11_MODULE(_tarnel, m) {
  m.doc() = "tarnel's C++ library: training and prediction of model directories";
  m.attr("__version__") = kTarnelVersion;
#ifdef TARNEL_HAVE_EXPLAIN
  // Cross-validation reports label and draw their molecules, as tarnel cv's do.
  installReportExtras(chemistryReportExtras());
#endif

  static py::exception<Fatal> tarnelError(m, "TarnelError", PyExc_RuntimeError);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const tarnel::Error& e) {
      PyErr_SetString(PyExc_ValueError, tarnel::messageLine(e).c_str());
    } catch (const Fatal& e) {
      PyErr_SetString(tarnelError.ptr(), tarnel::messageLine(e).c_str());
    }
  });

  m.def("option_table", &optionTableList,
        "The model options: per option its key, python name, type (int, real or switch), default and range.");
  m.def("nearest_name", &tarnel::nearestName, py::arg("word"), py::arg("names"),
        "The name a misspelt word most likely meant, or \"\".");
  m.def("option_suggestion",
        [](const std::string& word, const std::string& naming) {
          return tarnel::optionSuggestion(word, naming == "python" ? tarnel::OptionNaming::python
                                                : naming == "flag"  ? tarnel::OptionNaming::flag
                                                                    : tarnel::OptionNaming::key);
        },
        py::arg("word"), py::arg("naming"), "\" (did you mean X?)\" for a misspelt option name, or \"\".");
  m.def("options_text", [](const py::dict& values) { return tarnel::modelOptionsFileText(modelOptions(values)); },
        py::arg("options"), "The text of an options file (`--options`) giving exactly these options.");

  py::class_<RecordSettings>(m, "ConvertSettings", "How molecules become records.")
      .def(py::init(&makeSettings), py::arg("explicit_h") = false, py::arg("aromatic") = false,
           py::arg("standardize") = "none")
      .def_readonly("explicit_h", &RecordSettings::explicitH)
      .def_readonly("aromatic", &RecordSettings::aromatic)
      .def_property_readonly("standardize",
                             [](const RecordSettings& s) { return standardizeText(s.standardize); });

  py::class_<TrainingTable>(m, "TrainingTable", "Converted molecules ready for training.")
      .def_property_readonly("molecules", &TrainingTable::molecules)
      .def_readonly("read", &TrainingTable::read)
      .def_readonly("skipped", &TrainingTable::skipped)
      .def_property_readonly("data_set_text", &TrainingTable::dataSetText);

  m.def("training_table",
        [](const std::vector<std::string>& texts, const std::vector<bool>& molBlocks,
           const py::array_t<double, py::array::c_style | py::array::forcecast>& targets, const std::vector<double>& logP,
           const RecordSettings& settings, std::vector<std::string> names, bool classification) {
          const std::vector<MoleculeText> inputs = moleculeTexts(texts, molBlocks);
          const std::vector<std::vector<double>> columns = targetColumns(targets);
          if (names.empty()) names = defaultTargetNames(columns.size());
          if (names.size() != columns.size())
            throw py::value_error(std::to_string(columns.size()) + " target columns but " +
                                  std::to_string(names.size()) + " target names");
          TrainingTable t;
          {
            py::gil_scoped_release unlocked;
            t = trainingTable(inputs, columns, names, logP, settings, classification);
          }
          std::vector<std::string> statuses = std::move(t.statuses);
          return py::make_tuple(std::move(t), statuses);
        },
        py::arg("texts"), py::arg("mol_blocks"), py::arg("targets"), py::arg("logp"), py::arg("settings"),
        py::arg("target_names") = std::vector<std::string>(), py::arg("classification") = false,
        "Converts the rows as `tarnel train` converts them: (table, status per row). targets: one value per row, "
        "or a 2-D array of one column per target (NaN: a missing label).");

  m.def("train", &train, py::arg("table"), py::arg("dir"), py::arg("options"), py::arg("models"),
        py::arg("validation"), py::arg("split_seed"), py::arg("threads"), py::arg("settings"),
        py::arg("logp_source"), py::arg("smiles_column"), py::arg("description"), py::arg("balance") = false,
        "Trains a model directory in dir; returns its manifest. A table of classes trains a classification "
        "model; balance weights each target's rarer class up.");

  m.def("cross_validate", &crossValidateTable, py::arg("table"), py::arg("dir"), py::arg("folds"),
        py::arg("options"), py::arg("models"), py::arg("validation"), py::arg("split_seed"), py::arg("threads"),
        py::arg("settings"), py::arg("logp_source"), py::arg("smiles_column"), py::arg("description"),
        py::arg("label"), py::arg("plots"), py::arg("balance") = false,
        "Cross-validates training on the table into the new directory dir, report included.");

  m.def("test_folds",
        [](int n, int k, std::uint64_t seed) {
          std::vector<std::vector<int>> tests;
          for (const FoldLists& f : planFolds(n, k, 0.1, seed)) tests.push_back(f.test);
          return tests;
        },
        py::arg("n"), py::arg("k"), py::arg("seed"),
        "The test molecules of each of the k folds cross-validation makes of n molecules.");

  py::class_<Model>(m, "Model", "A model directory, checked and loaded for prediction.")
      .def(py::init<const std::string&>(), py::arg("path"))
      .def_property_readonly("manifest", [](const Model& l) { return manifestDict(l.manifest()); })
      .def_property_readonly("seed_models", [](const Model& l) { return l.seedModels(); })
      .def_property_readonly("has_intervals", [](const Model& l) { return l.intervals() != nullptr; })
      .def_property_readonly("targets", [](const Model& l) { return l.targetNames(); },
                             "The targets' names, in the order of the prediction columns.")
      .def_property_readonly("classification", [](const Model& l) { return l.classification(); },
                             "Whether every target is a 0/1 class (predictions are probabilities of class 1).")
      .def_property_readonly("calibrated_probabilities", [](const Model& l) { return l.calibratedProbabilities(); },
                             "Whether the probabilities are calibrated (Platt scaling per target, fitted on the "
                             "validation molecules).")
      .def_property_readonly("has_domain", [](const Model& l) { return l.domain() != nullptr; })
      .def("domain", &domainOf, py::arg("texts"), py::arg("mol_blocks"), py::arg("logp"), py::arg("threads"),
           "(similarity, descriptor distance, in domain) per molecule")
      .def("intervals", &intervalBounds, py::arg("mean"), py::arg("spread"), py::arg("coverage"), py::arg("target") = 0,
           "(lower, upper) of each molecule's prediction interval")
      .def_property_readonly("files",
                             [](const Model& l) {
                               py::dict files;  // the manifest and the files it lists, as checked
                               for (const auto& file : l.files()) files[py::str(file.first)] = py::bytes(file.second);
                               return files;
                             },
                             "Every file the model was read from: {relative path: bytes}.")
#ifdef TARNEL_HAVE_EXPLAIN
      .def("explain", &explain, py::arg("texts"), py::arg("mol_blocks"), py::arg("logp"), py::arg("target") = 0,
           "Per molecule a dict of its contributions to target `target`, or the reason it has none (a str). "
           "A classification model's contributions are in logit units.")
#endif
      .def("predict", &predict, py::arg("texts"), py::arg("mol_blocks"), py::arg("logp"), py::arg("threads"),
           "(mean, spread, status per molecule, per-seed predictions): shapes (n), (n), (n, seeds) for a model of "
           "one target, (n, K), (n, K), (n, seeds, K) for K targets; classification: probabilities of class 1");
}
