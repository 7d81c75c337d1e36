#include "TrainModels.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "AtomicWrite.h"
#include "Converter.h"
#include "CsvSource.h"
#include "Console.h"
#include "DataSet.h"
#include "DescriptorInputs.h"
#include "Tarnel.h"
#include "DirectoryLock.h"
#include "General.h"
#include "LineSink.h"
#include "NumberText.h"
#include "TextHelpers.h"
#include "ModelCalibration.h"
#include "Model.h"
#include "ModelDirectory.h"
#include "Molecule.h"
#include "RdkitLog.h"
#include "RecordWriter.h"
#include "Sha256.h"
#include "TextFiles.h"
#include "TreesHead.h"
#include "ValidationSplit.h"
#include "myOptions.h"
#include "trainArgs.h"
#include "trainSequence.h"
#include "ThreadPool.h"

namespace tarnel {

namespace fs = std::filesystem;

namespace {

// The batch trainer's own text (its options, epochs, scaling), in a log named
// for it.
const char* const kLogName = "tarnelTrain.log";

// A path that is already an empty directory is accepted: create_directories reports no error for
// it.
void makeModelDirectory(const std::string& dir) {
  refuseUsedModelDirectory(dir);
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) fatal("cannot create " + dir + ": " + error.message() + "\n");
}

// One seed model: the trainer's run sequence as `tarnelTrain -vl` runs it, on
// the table read afresh (the sequence scales the molecules in place).
// descriptorInputs: per molecule its scaled descriptor inputs, row after row
// (empty without the extension).
void runSeedModel(const std::string& dataSet, const std::vector<double>& descriptorInputs, const std::vector<int>& train,
                  const std::vector<int>& validation, const TrainSettings& settings, const std::string& dir, int k) {
  const std::string seedDir = dir + "/" + seedModelPath(k);
  LineSink sink(seedDir + "/" + kLogName, settings.verbose, "[model " + std::to_string(k) + "] ",
                settings.epochsDone);
  if (!sink.isOpen()) fatal("cannot write " + seedDir + "/" + kLogName + "\n");
  std::ostream text(&sink);
  const ConsoleRedirect redirect(text);
  TrainArgs args;
  args.dataset = "(training table)";
  args.testId = "tarnel";
  args.fold = 0;
  args.model = k;
  args.validationMode = true;
  args.experimentDirectory = dir;
  std::ifstream optionsFile(args.optionsPath());
  if (!optionsFile) fatal("CANNOT OPEN myOptions FILE\n");
  const myOptions options(optionsFile);
  options.write();
  options.validate();
  std::istringstream records(dataSet);
  DataSet data(records, options.classes, "training table");
  if (!descriptorInputs.empty()) {
    const std::vector<Molecule*> molecules = data.pointers();
    const std::size_t D = descriptorInputs.size() / molecules.size();
    for (std::size_t i = 0; i < molecules.size(); ++i)
      molecules[i]->descriptorInputs.assign(descriptorInputs.begin() + static_cast<std::ptrdiff_t>(i * D),
                                            descriptorInputs.begin() + static_cast<std::ptrdiff_t>((i + 1) * D));
  }
  refuseFlatLogP(data, train, options);
  runTrainingSequence(args, options, data, train, validation, {});
  if (!sink.finish()) fatal("cannot write " + seedDir + "/" + kLogName + "\n");
  // The lock kept other writers out while this run trained; the directory is
  // this run's alone, so nothing waits on it and it goes.
  std::remove((seedDir + "/" + DirectoryLock::fileName).c_str());
}

// Text without a newline comes back whole, since find then gives npos.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The trees' task of a model of these options (`seed`: the trees').
TreesHead::Task treesTask(const tarnel::ModelOptions& options, int seed, bool refit = false) {
  TreesHead::Task task;
  task.targets = options.ONN_OUTPUTS_NUMBER;
  task.classification = options.classification != 0;
  task.wider = options.treesFeatures != 0;
  task.refit = refit;
  task.seed = seed;
  return task;
}

// The molecules' targets, row after row (NaN where one is not measured).
std::vector<double> targetsAt(const std::vector<Molecule*>& molecules, const std::vector<int>& positions, int targets) {
  std::vector<double> y;
  for (int p : positions)
    for (int k = 0; k < targets; ++k) y.push_back(molecules[p]->rawTargetAt(k));
  return y;
}

void writeTrees(const TreesHead& trees, const std::vector<std::string>& files, const std::string& dir) {
  const std::vector<std::string> texts = trees.saveAll();
  for (std::size_t k = 0; k < files.size(); ++k) tarnel::writeFileAtomically(dir + "/" + files[k], texts[k]);
}

// The trees head on the seed models' training molecules, stopped early on
// their validation molecules; the targets are the records' own (NaN where a
// target is not measured), one booster per target.
void trainTreesHead(const std::string& dataSet, const std::vector<std::string>& smiles, const std::vector<int>& train,
                    const std::vector<int>& validation, const tarnel::ModelOptions& options, const std::string& dir,
                    bool refit = false) {
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  std::istringstream records(dataSet);
  DataSet data(records, options.classes, "training table");
  const std::vector<Molecule*> molecules = data.pointers();
  const int targets = options.ONN_OUTPUTS_NUMBER;
  const auto smilesAt = [&](const std::vector<int>& positions) {
    std::vector<std::string> s;
    for (int p : positions) s.push_back(smiles[p]);
    return s;
  };
  const TreesHead::Task task = treesTask(options, options.seed, refit);
  const TreesHead head = TreesHead::train(smilesAt(train), targetsAt(molecules, train, targets), smilesAt(validation),
                                          targetsAt(molecules, validation, targets), task);
  writeTrees(head, treesFileNames(targets), dir);
}

// Seed model k's own trees (treesLearned), once its network is trained: over
// the shared features of each molecule and the seed network's learned
// descriptor of it, on the same training and validation molecules as the
// network, seeded with the seed model's seed.
void trainSeedTrees(const std::string& dataSet, const std::vector<float>& features, const std::vector<int>& train,
                    const std::vector<int>& validation, const tarnel::ModelOptions& options, const std::string& dir,
                    int k) {
  const std::string seedDir = dir + "/" + seedModelPath(k);
  const int seed = options.seed + k;
  std::unique_ptr<Model> network = Model::openRunLayout({{seedDir, seedDir}}, ConversionSettings());
  network->keepLearnedDescriptors();
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  std::istringstream records(dataSet);
  DataSet data(records, options.classes, "training table");
  const std::vector<Molecule*> molecules = data.pointers();
  std::vector<MoleculePrediction> predicted(molecules.size());
  network->predict(molecules.data(), static_cast<int>(molecules.size()), 1, predicted.data());
  const std::size_t D = static_cast<std::size_t>(options.MNN_OUTPUTS_NUMBER);
  const std::size_t columns = features.size() / std::max<std::size_t>(molecules.size(), 1);
  const auto rows = [&](const std::vector<int>& positions) {
    std::vector<float> out;
    for (int p : positions) {
      const MoleculePrediction& m = predicted[static_cast<std::size_t>(p)];
      if (m.learned.size() != D)
        fatal(seedDir + ": no learned descriptor of training molecule " + std::to_string(p) + " (" + m.status + ")\n");
      out.insert(out.end(), features.begin() + static_cast<long>(p * columns),
                 features.begin() + static_cast<long>((p + 1) * columns));
      for (double v : m.learned) out.push_back(static_cast<float>(v));
    }
    return out;
  };
  TreesHead::Task task = treesTask(options, seed);
  task.learned = static_cast<int>(D);
  const TreesHead trees = TreesHead::trainOnRows(rows(train), targetsAt(molecules, train, task.targets),
                                                 rows(validation), targetsAt(molecules, validation, task.targets), task);
  writeTrees(trees, seedTreesFiles(k, task.targets), dir);
}

}  // namespace

std::string TrainingTable::dataSetText() const {
  std::string text;
  if (!targetNames.empty()) text = dataSetTargetsHeader(targetNames);
  text += std::to_string(records.size()) + "\n";
  for (const std::string& r : records) text += r;
  return text;
}

TrainingTable TrainingTable::subset(const std::vector<int>& positions) const {
  TrainingTable part;
  part.targetNames = targetNames;
  part.classification = classification;
  for (int p : positions) {
    part.records.push_back(records[p]);
    part.ids.push_back(p < static_cast<int>(ids.size()) ? ids[p] : "");
    part.smiles.push_back(p < static_cast<int>(smiles.size()) ? smiles[p] : "");
  }
  part.read = static_cast<long>(positions.size());
  return part;
}

// A missing path passes, and so does an empty directory; a plain file or a directory with any
// entry is refused.
void refuseUsedModelDirectory(const std::string& dir) {
  std::error_code error;
  if (fs::exists(dir, error) && !(fs::is_directory(dir, error) && fs::is_empty(dir, error)))
    fatal(dir + " already exists and is not an empty directory; choose another output or remove it\n");
}

void checkTrainSettings(const TrainSettings& settings) {
  if (settings.models < 1) fatal("at least one model must be trained\n");
  if (settings.threads < 1) fatal("training needs at least one thread\n");
  try {
    checkModelOptions(settings.options, "options");
  } catch (const std::exception& e) {
    fatal(std::string(e.what()) + "\n");
  }
  // The trainer's own reading and range checks, on the text it will read.
  {
    std::istringstream text(modelOptionsText(settings.options));
    NullStream quiet;
    const ConsoleRedirect redirect(quiet);
    myOptions(text).validate();
  }
  // The trainer only reads and echoes `classes`: a count other than 1 would look like a classifier and be none.
  if (settings.options.classes != 1)
    fatal("classes " + std::to_string(settings.options.classes) +
          " changes nothing (the trainer only reads it): for 0/1 labels use classification 1 (--task classification)\n");
  if (settings.options.calibrateProbabilities != 0 && settings.options.classification == 0)
    fatal("calibrateProbabilities 1 calibrates the probabilities of classes: it needs classification 1\n");
  if (static_cast<long long>(settings.options.seed) + settings.models - 1 > 2147483647LL)
    fatal("the model seeds would pass 2147483647: with " + std::to_string(settings.models) +
          " models the seed of model 0 can be at most " + std::to_string(2147483648LL - settings.models) + "\n");
}

tarnel::ModelOptions defaultTrainOptions() {
  // The same defaults as tarnelCV's, so that `tarnel cv` measures what
  // `tarnel train` builds.
  tarnel::ModelOptions options;
  // The one value that departs from the defaults of ModelOptions.
  options.folds = 1;
  return options;
}

TrainingTable readDataSetTable(const std::string& path) { return dataSetTable(readWholeFile(path), path); }

TrainingTable dataSetTable(const std::string& text, const std::string& path) {
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  // Each record's text is the stretch the reader consumed; the reader refuses a
  // malformed file before anything trains.
  std::istringstream in(text);
  std::string word;
  int count = 0;
  in >> word;
  TrainingTable table;
  table.targetNames = DataSet::readTargetsHeader(in, word, path);
  if (!parseWholeInt(word, count) || count < 0)
    fatal(path + ": expected the number of molecules, found \"" + word.substr(0, 40) + "\"\n");
  const int K = static_cast<int>(table.targetNames.size());
  for (int i = 0; i < count; ++i) {
    const std::streamoff start = in.tellg();
    const Molecule molecule(in, i, path, K);
    std::string refused;
    for (int k = 0; refused.empty() && k < std::max(K, 1); ++k)
      if (!std::isnan(molecule.rawTargetAt(k))) refused = targetRefusal(molecule.rawTargetAt(k));
    if (!refused.empty()) fatal(path + ": molecule " + std::to_string(i) + " (" + molecule.token + "): " + refused + "\n");
    const std::streamoff end = in.eof() ? static_cast<std::streamoff>(text.size()) : std::streamoff(in.tellg());
    table.records.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)) + "\n");
    table.ids.push_back(molecule.token);
    table.smiles.emplace_back();
  }
  table.read = count;
  return table;
}

void appendTrainingRow(TrainingTable& table, const SourceRecord& row, const RecordSettings& settings) {
  Record record;
  ++table.read;
  std::string why;
  const int K = table.targets();
  if (static_cast<int>(row.moreTargets.size()) + 1 != K && row.error.empty())
    why = "the row has " + std::to_string(row.moreTargets.size() + 1) + " targets, the table " + std::to_string(K);
  if (why.empty() && table.classification) why = classLabelsRefusal(row);
  if (why.empty()) why = convertRecord(row, settings, record);
  if (!why.empty()) {
    ++table.skipped;
    table.statuses.push_back(why);
    return;
  }
  std::ostringstream text;
  writeRecord(text, record);
  table.records.push_back(text.str());
  table.ids.push_back(record.name);
  table.smiles.push_back(row.smiles);
  table.statuses.emplace_back("ok");
}

TrainingTable tableFromSmiles(const std::vector<std::string>& smiles, const std::vector<std::vector<double>>& targets,
                              const std::vector<std::string>& names, const std::vector<double>& logP,
                              const RecordSettings& settings, std::vector<std::string>* skipped,
                              bool classification) {
  if (targets.empty()) fatal("at least one target is needed\n");
  if (names.size() != targets.size()) fatal("one name per target is needed\n");
  for (const std::vector<double>& column : targets)
    if (column.size() != smiles.size()) fatal("one value of each target per SMILES is needed\n");
  if (!logP.empty() && logP.size() != smiles.size()) fatal("one logP per SMILES is needed\n");
  TrainingTable table;
  if (targets.size() > 1) table.targetNames = names;
  table.classification = classification;
  RdkitLogCapture log;
  // NaN is a missing label; the converter writes it NA.
  const auto cell = [](double value) { return std::isnan(value) ? std::string() : shortestDecimal(value); };
  for (std::size_t i = 0; i < smiles.size(); ++i) {
    SourceRecord source;
    source.row = static_cast<long>(i);
    source.smiles = smiles[i];
    source.target = targets.size() > 1 ? cell(targets[0][i]) : shortestDecimal(targets[0][i]);
    for (std::size_t k = 1; k < targets.size(); ++k) source.moreTargets.push_back(cell(targets[k][i]));
    if (!logP.empty()) source.logP = shortestDecimal(logP[i]);
    if (smiles[i].empty())
      source.error = "empty SMILES";
    else
      source.mol = parseSmiles(smiles[i], log, source.error);
    appendTrainingRow(table, source, settings);
    if (skipped != nullptr && table.statuses.back() != "ok")
      skipped->push_back(std::to_string(i) + ": " + table.statuses.back());
  }
  return table;
}

TrainingTable tableFromSmiles(const std::vector<std::string>& smiles, const std::vector<double>& targets,
                              const std::vector<double>& logP, const RecordSettings& settings,
                              std::vector<std::string>* skipped) {
  if (targets.size() != smiles.size()) fatal("one target per SMILES is needed\n");
  return tableFromSmiles(smiles, std::vector<std::vector<double>>{targets}, {""}, logP, settings, skipped);
}

namespace {

// The settings with one output per target of the table: an output count left
// at 1 follows the table, any other must be its.
TrainSettings settingsForTable(const TrainingTable& table, TrainSettings settings) {
  int& outputs = settings.options.ONN_OUTPUTS_NUMBER;
  if (outputs == 1) outputs = table.targets();
  if (outputs != table.targets())
    fatal("the options give ONN_OUTPUTS_NUMBER " + std::to_string(outputs) + " but the molecules have " +
          std::to_string(table.targets()) + (table.targets() == 1 ? " target\n" : " targets\n"));
  if (table.classification && settings.options.classification == 0)
    fatal("the labels were read as classes, but the options train a regression (classification 0)\n");
  return settings;
}

}  // namespace

ModelTraining::ModelTraining(const TrainingTable& table, const TrainSettings& given, Manifest m, std::string dir)
    : settings_(settingsForTable(table, given)), manifest_(std::move(m)), dir_(std::move(dir)) {
  const TrainSettings& settings = settings_;
  checkTrainSettings(settings);
  const tarnel::ModelOptions& o = settings.options;
  if (o.treesHead == 0)
    for (const TreesHeadKey& key : kTreesHeadKeys)
      if (o.*key.member != 0) fatal(std::string(key.name) + " 1 needs the trees head (treesHead 1)\n");
  if (settings.options.treesWeighted != 0 && settings.options.treesAlone != 0)
    fatal("treesWeighted and treesAlone both set the trees' share: give one\n");
  if (settings.options.treesLearned != 0 && settings.options.descriptorInputs != 0)
    fatal("treesLearned 1 does not combine with descriptorInputs 1: give one\n");
  if (settings.options.treesLearned != 0 && settings.options.treesRefit != 0)
    fatal("treesLearned 1 does not combine with treesRefit 1: give one\n");
  const bool descriptorInputs = settings.options.descriptorInputs != 0;
  for (const auto& [on, what] : {std::pair<bool, const char*>{settings.options.treesHead != 0, "the trees head (treesHead)"},
                                 {descriptorInputs, "the descriptor inputs (descriptorInputs)"}})
    if (on)
      for (int i = 0; i < table.molecules(); ++i)
        if (i >= static_cast<int>(table.smiles.size()) || table.smiles[i].empty())
          fatal(std::string(what) + " needs every molecule's SMILES; molecule " + std::to_string(i) +
                " has none (a data set file gives none: train from a CSV, SD or SMILES file)\n");
  if (settings.options.treesHead != 0) smiles_ = table.smiles;
  const TrainValidation split = splitValidation(table.molecules(), settings.validationShare, settings.splitSeed);
  train_ = split.train;
  validation_ = split.validation;
  DescriptorScaling scaling;
  if (descriptorInputs) {
    const std::size_t D = static_cast<std::size_t>(descriptorInputCount());
    std::vector<double> raw(static_cast<std::size_t>(table.molecules()) * D), trainRaw;
    for (int i = 0; i < table.molecules(); ++i)
      if (!rawDescriptorInputs(table.smiles[i], raw.data() + i * D))
        fatal("molecule " + std::to_string(i) + " (" + table.ids[i] + "): RDKit cannot read its SMILES " +
              table.smiles[i].substr(0, 80) + " for the descriptor inputs\n");
    // Scaled on the molecules the networks learn from, not the validation ones.
    for (int p : train_) trainRaw.insert(trainRaw.end(), raw.begin() + p * D, raw.begin() + (p + 1) * D);
    scaling = DescriptorScaling::fit(trainRaw, train_.size());
    descriptorInputs_.resize(raw.size());
    for (int i = 0; i < table.molecules(); ++i) scaling.apply(raw.data() + i * D, descriptorInputs_.data() + i * D);
  }
  makeModelDirectory(dir_);
  if (descriptorInputs) tarnel::writeFileAtomically(dir_ + "/" + kDescriptorScalingName, scaling.text());
  dataSet_ = table.dataSetText();
  calibration_.intervals = settings.intervals;
  calibration_.domain = settings.domain;
  // A classification model's probabilities, when the options ask (the model directory's "probabilities" file).
  calibration_.probabilities = settings.options.calibrateProbabilities != 0;
  if (settings.intervals || settings.domain || calibration_.probabilities) {
    const TrainingTable trainPart = table.subset(train_), validationPart = table.subset(validation_);
    calibration_.validationSet = validationPart.dataSetText();
    calibration_.validationSmiles = validationPart.smiles;
    if (settings.domain) {
      calibration_.trainSet = trainPart.dataSetText();
      calibration_.trainSmiles = trainPart.smiles;
    }
  }

  Manifest& out = manifest_;
  out.options = settings.options;
  if (table.targets() > 1) {
    out.targetSources = table.targetNames;
    out.targetSource = table.targetNames[0];
  }
  out.validationShare = settings.validationShare;
  out.splitSeed = settings.splitSeed;
  out.moleculesRead = table.read;
  out.moleculesSkipped = table.skipped;
  out.trainingMolecules = static_cast<int>(train_.size());
  out.validationMolecules = static_cast<int>(validation_.size());
  out.models.assign(static_cast<std::size_t>(settings.models), SeedModel());
  failures_.assign(static_cast<std::size_t>(settings.models), "");
  for (int k = 0; k < settings.models; ++k) {
    out.models[k].seed = settings.options.seed + k;  // checked above not to overflow
    tarnel::ModelOptions options = settings.options;
    options.seed = out.models[k].seed;
    const std::string seedDir = dir_ + "/" + seedModelPath(k);
    std::error_code error;
    fs::create_directories(seedDir, error);
    if (error) fatal("cannot create " + seedDir + ": " + error.message() + "\n");
    tarnel::writeFileAtomically(seedDir + "/myOptions", modelOptionsText(options));
  }
}

void ModelTraining::trainSeed(int k) {
  try {
    runSeedModel(dataSet_, descriptorInputs_, train_, validation_, settings_, dir_, k);
    if (settings_.options.treesHead != 0 && settings_.options.treesLearned != 0) {
      std::call_once(featuresMade_, [this] { features_ = treeFeatures(smiles_, settings_.options.treesFeatures != 0); });
      trainSeedTrees(dataSet_, features_, train_, validation_, settings_.options, dir_, k);
    }
  } catch (const Fatal& e) {
    failures_[k] = e.message();
  } catch (const std::exception& e) {
    failures_[k] = e.what();
  }
}

Manifest ModelTraining::finish() {
  Manifest& m = manifest_;
  for (int k = 0; k < settings_.models; ++k)
    if (!failures_[k].empty())
      fatal("training model " + std::to_string(k) + " (seed " + std::to_string(m.models[k].seed) + ") of " + dir_ +
            " failed: " + firstLine(failures_[k]) + " (its log: " + dir_ + "/" + seedModelPath(k) + "/" + kLogName +
            ")\n");
  const std::string first = dir_ + "/" + seedModelPath(0) + "/";
  m.vocabulary = wordsOf(readWholeFile(first + "totalAtoms"));
  m.maxChildren = std::stoi(readWholeFile(first + "MAX_CHILDREN"));
  const std::vector<std::string> bounds = wordsOf(readWholeFile(first + "bound"));
  m.bounds.clear();
  for (std::size_t i = 1; i < bounds.size(); ++i) {
    double value = 0;
    if (!parseWholeReal(bounds[i], value)) fatal(first + "bound: \"" + bounds[i] + "\" is not a number\n");
    m.bounds.push_back(value);
  }
  m.files.clear();
  for (int k = 0; k < settings_.models; ++k) {
    m.models[k].keptEpochs.clear();
    for (const std::string& epoch : wordsOf(readWholeFile(dir_ + "/" + seedModelPath(k) + "/models")))
      m.models[k].keptEpochs.push_back(std::stoi(epoch));
    std::vector<std::string> files = seedModelFiles(k, m.models[k]);
    // Written by the trainer only for models with extensions (it tells prediction
    // which) and for several targets (their names, which tarnelPredict reads).
    for (const char* optional : {"extensions", "targets", Tarnel::descriptorCountFile}) {
      const std::string path = seedModelPath(k) + "/" + optional;
      if (fs::exists(dir_ + "/" + path)) files.push_back(path);
    }
    for (const std::string& file : files) m.files.emplace_back(file, sha256File(dir_ + "/" + file));
  }
  if (settings_.options.descriptorInputs != 0)
    m.files.emplace_back(kDescriptorScalingName, sha256File(dir_ + "/" + kDescriptorScalingName));
  if (settings_.options.treesHead != 0 && settings_.options.treesLearned == 0)
    trainTreesHead(dataSet_, smiles_, train_, validation_, settings_.options, dir_);
  for (const std::string& file : treesFiles(m)) m.files.emplace_back(file, sha256File(dir_ + "/" + file));
  saveManifest(dir_, m);
  openModelDirectory(dir_);  // what was written reads back as a model
  if (settings_.intervals || settings_.domain || calibration_.probabilities) {
    calibrateModelDirectory(dir_, calibration_, settings_.threads, m);
    saveManifest(dir_, m);
    openModelDirectory(dir_);
  }
  // Calibrated above with the trees that never saw the validation molecules:
  // intervals and probabilities stay honest, if a little wide, for the trees
  // that learn from them now.
  if (settings_.options.treesRefit != 0) {
    trainTreesHead(dataSet_, smiles_, train_, validation_, settings_.options, dir_, true);
    for (auto& [file, sha] : m.files)
      for (const std::string& trees : treesFileNames(settings_.options.ONN_OUTPUTS_NUMBER))
        if (file == trees) sha = sha256File(dir_ + "/" + file);
    saveManifest(dir_, m);
    openModelDirectory(dir_);
  }
  return m;
}

// The seed models of all trainings go into one list, so two trainings of 3 models give 6 jobs, and
// a thread done with one training goes on to the next. Failures stay in each ModelTraining until
// its finish.
void trainSeedModels(const std::vector<ModelTraining*>& trainings, int threads) {
  std::vector<std::pair<ModelTraining*, int>> jobs;
  for (ModelTraining* t : trainings)
    for (int k = 0; k < t->seedModels(); ++k) jobs.emplace_back(t, k);
  // Seed models are independent: each thread takes the next one until none is left.
  tarnel::forEachBlock(jobs.size(), 1, threads, [&jobs](int, std::size_t begin, std::size_t) {
    // With a block size of 1, begin alone names the job.
    jobs[begin].first->trainSeed(jobs[begin].second);
  });
}

// The description supplies what the table and settings cannot, such as the command line; the
// fields that ModelTraining sets itself are overwritten.
Manifest trainModelDirectory(const TrainingTable& table, const TrainSettings& settings, Manifest description,
                             const std::string& dir) {
  ModelTraining training(table, settings, std::move(description), dir);
  trainSeedModels({&training}, settings.threads);
  return training.finish();
}

}  // namespace tarnel
