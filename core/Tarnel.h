#pragma once
// The recursive graph model: the per-atom network MNN, the output network ONN,
// the atom vocabulary and the model directory they are saved in.

#include <array>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Graph.h"
#include "ModelView.h"
#include "Molecule.h"
#include "NNt.h"
#include "OutputLoss.h"
#include "RootedGraphs.h"
#include "myOptions.h"
#include "nodeIO.h"

class FastPath;

// Records of one molecule under one root: row[v] is node v's record.
using NodeIORow = std::vector<std::unique_ptr<NodeIO>>;
// One row per root: table[r][v].
using NodeIOTable = std::vector<NodeIORow>;
// children[r] of a molecule's graph: per node, its child list under root r.
using ChildLists = std::vector<Graph::NeighbourList>;
// Ranking table of training: per epoch (epoch number, validation RMSE).
// An epoch number below 0 marks a row this run has not validated.
using EpochErrors = std::vector<std::array<double, 2>>;

// How many of a run's best validated epochs it keeps, and predicts with the
// mean of.
inline constexpr int kKeptEpochs = 10;

class Tarnel {
 public:
  std::unique_ptr<NNt> ONN;
  std::unique_ptr<NNt> MNN;
  int ATOM_NUMBER = 0;
  int MAX_CHILDREN = 0;
  int TOTAL_INPUTS = 0;
  int popertiesNum = 0;
  int restartEpoch = 0;
  std::vector<std::string> totalAtoms;
  myOptions options;
  std::vector<int> trainIndices;
  std::vector<int> testIndices;
  std::vector<int> validationIndices;
  std::vector<int> predictionIndices;
  std::string modelDir;
  std::ofstream logTP;
  std::ofstream logTPVal;
  std::ofstream logError;
  std::ofstream logValidationError;
  std::ofstream trainDescriptors;
  std::ofstream testDescriptors;
  // Open while a training or prediction loop runs (FastScope): forward and
  // trainStep then evaluate that loop's molecules through it.
  std::unique_ptr<FastPath> fastPath;
  // One output per target (ONN_OUTPUTS_NUMBER), regression or classification.
  OutputLoss outputLoss;
  // The targets' names, from the data set's header or the model directory's
  // `targets` file; empty for a model of one unnamed target.
  std::vector<std::string> targetNames;
  // The descriptorInputs extension: how many whole-molecule descriptors ONN
  // sees after the logP input (the seed directory's descriptorInputs file);
  // 0 without it.
  int descriptorCount = 0;

  // predictMode 0: learn vocabulary and MAX_CHILDREN from the molecules and
  // write them to modelDir; otherwise read them back and check the molecules.
  Tarnel(Molecule* const* molecules, const myOptions& options, int moleculeCount,
         std::string modelDir, int predictMode);
  ~Tarnel();
  Tarnel(const Tarnel&) = delete;
  Tarnel& operator=(const Tarnel&) = delete;

  // --- construction helpers
  static std::vector<std::string> getAllAtoms(Molecule* const* molecules, int count);
  static void compareTotalAtoms(std::vector<std::string> trainingAtoms,
                                std::vector<std::string> newAtoms);
  static int getMaxNumberOfChildren(Molecule* const* molecules, int count);
  void initWeights(int seed);
  // Widths of the per-atom network's attribute groups: the element, then the
  // atom inputs and the parent bond when the options ask for them.
  std::vector<int> attributeGroups() const;
  // What the cells of this model's molecules hold (RootedGraphs).
  RootedGraphs::Inputs cellInputs() const;
  // The parts the fast path evaluates, valid while the networks are not replaced.
  ModelView view();
  // Fatal when the options change the node inputs, which the per-visit
  // reference evaluation does not implement.
  void refuseReferencePath() const;

  // Values per molecule of ONN's attribute input: logP (when the model has it),
  // then the descriptor inputs; at least 1, the size of a buffer onnInputs fills.
  int onnInputWidth() const;
  // A molecule's ONN attribute input: `logP` (as the caller scales it), then its
  // descriptor inputs. Fatal when the molecule carries another number of them.
  void onnInputs(const Molecule& molecule, double logP, double* into) const;
  // Training: the descriptor count every molecule carries, written to the
  // seed directory; prediction: the count read back, checked against any
  // molecules given. Fatal for molecules without them.
  void setUpDescriptorInputs(Molecule* const* molecules, int count, int predictMode, bool on);
  // The count in the seed directory's file; with none, no file (an earlier run's is removed).
  void writeDescriptorCount() const;
  static constexpr const char* descriptorCountFile = "descriptorInputs";

  // --- node records and passes (one visit per path, the reference evaluation)
  void initNodeIO(Molecule* molecule, NodeIOTable& table);
  const double* compute(int v, NodeIORow& row, const ChildLists& childLists,
                        const std::vector<int>& childCounts, int c,
                        const BondMatrix& bondTypes);
  void forwardMNN(Molecule* molecule, NodeIOTable& table, double* sum);
  double forward(Molecule* molecule, const double* onnAttributes, double* descriptors);
  void computeBack(int v, NodeIORow& row, const double* delta, const ChildLists& childLists,
                   const std::vector<int>& childCounts, int c);
  void backwardMNN(Molecule* molecule, NodeIOTable& table);

  // --- targets
  int targetCount() const { return outputLoss.targets(); }
  bool classification() const { return outputLoss.classification(); }
  // Several targets or classification: outputs, statistics and logs per target.
  bool severalOutputs() const { return targetCount() > 1 || classification(); }
  // The molecule's normalised labels, one per target (NaN: missing), in a
  // buffer of the model's that the next call overwrites.
  const double* labelsOf(const Molecule& molecule);
  // The six bounds of target k: the bound vector holds the six of the first
  // target, then the lowest and highest training value of each further one.
  static std::vector<double> targetBounds(int k, const std::vector<double>& bounds);
  // Output k (normalised, or a logit) on the data set's scale, or as a probability.
  double reported(double output, int k, const std::vector<double>& bounds) const;
  // targetNames from the model directory's `targets` file (none: no names).
  void readTargetNames();
  // Target k's name in messages and columns: its header name, or target<k+1>.
  std::string targetName(int k) const;
  // Row `row` of rows and labels (K values each): the outputs ONN holds, as
  // reported, and the molecule's labels as read.
  void recordOutputs(const Molecule& molecule, const std::vector<double>& bounds, int row,
                     std::vector<double>& rows, std::vector<double>& labels) const;
  // Adds the outputs ONN holds to row `row` of an ensemble's sums (probabilities
  // for classification); ensembleValue turns a sum over `models` into the
  // reported value of target k.
  void addOutputs(int row, std::vector<double>& sums) const;
  double ensembleValue(double sum, int models, int k, const std::vector<double>& bounds) const;
  // Per molecule the ensemble's value and the label (NA when missing) of each
  // target, tab-separated, into the log `name` and standard output.
  void writeEnsemble(Molecule* const* molecules, int n, const std::vector<double>& sums, int models,
                     const std::vector<double>& bounds, const std::string& name, std::ofstream& log);
  // Writes the marker file "DONE", closes the log (refusing one that could not
  // be written) and only then puts the marker in place.
  void closeWithFlag(std::ofstream& log, const std::string& logName, const std::string& flagName);

  // --- training
  // One training step: forward, ONN and MNN gradients accumulated, no update.
  // Returns ONN's first output (normalised scale). The orientation is loaded
  // and released inside.
  double trainStep(Molecule* molecule, double* onnAttributes);
  void trainAndValidate(Molecule* const* trainMolecules, Molecule* const* validationMolecules,
                        const std::vector<double>& bounds, int nModels);
  static std::vector<int> shuffle(int n, int seed);
  // Moves the rows this run validated to the front, ranked by RMSE with a stable
  // bubble sort (ties keep the earlier epoch; a NaN row never moves); returns their count.
  static int rankEpochs(EpochErrors& epochErrors);
  void validate(Molecule* const* validationMolecules, const std::vector<double>& bounds,
                std::vector<double>& bestEpochs, std::vector<double>& predictions,
                std::vector<double>& targets, int epoch, int nModels, EpochErrors& epochErrors);
  // Saves the networks as the weight pair of the epoch.
  void saveEpoch(int epoch);
  // Several outputs: ranks the epoch by its mean loss and saves its pair.
  void validateSeveral(double key, int epoch, EpochErrors& epochErrors);
  // Refuses options the training loop cannot run with, and a validation list
  // too short to select a model.
  static void checkTrainingSetup(const myOptions& trainingOptions, int validationCount);
  // Refuses a model whose output count is not the data set's number of targets.
  static void checkTargetCount(const myOptions& trainingOptions, int dataSetTargets);

  // --- prediction
  void predict(Molecule* const* testMolecules, const std::vector<double>& bounds, int nModels);
  // When `spread` is given, it receives per molecule the sample standard
  // deviation of the kept models' own predictions (NaN with a single model).
  std::vector<double> predictTarget(Molecule* const* molecules, std::vector<double> bounds,
                                    int nModels, std::vector<double>* spread = nullptr);
  // Several outputs: per molecule one value per target (row j holds targets
  // 0..K-1 at j * K + k), each the mean of the kept models (of their
  // probabilities, for classification); spread likewise. predictTarget answers
  // this for a model of several outputs.
  std::vector<double> predictTargets(Molecule* const* molecules, const std::vector<double>& bounds, int nModels,
                                     std::vector<double>* spread = nullptr);
  void printDescriptors(Molecule* const* trainMolecules, Molecule* const* testMolecules,
                        std::vector<double> bounds, int nModels);
  // The first nModels names of `models`; refuses a missing file or one with no names.
  std::vector<std::string> readModelNames(int nModels) const;
  // Loads every named weight pair once, so a missing, damaged or mismatched
  // file is refused before any prediction is made.
  void checkWeightPairs(const std::vector<std::string>& names);

  // --- model directory files
  void read(std::string onnPath, std::string mnnPath);
  void write(std::ofstream& onnFile, std::ofstream& mnnFile);
  void writeTotalAtoms(const std::string& path);
  void readTotalAtoms(const std::string& path);
  void writeMAX_CHILDREN(const std::string& path);
  // The extension keys that are on, one "key 1" line each; with none on, no file
  // (an earlier run's is removed), as in a model directory of the original model.
  void writeExtensions(const std::string& path) const;
  // Fatal unless the options switch on the same extensions that change
  // predictions as the directory's file records (no file: none).
  static void checkExtensions(const std::string& path, const myOptions& given);
  void readMAX_CHILDREN(const std::string& path);
  std::string filePath(const std::string& name) const { return modelDir + "/" + name; }

  // --- statistics
  static std::vector<double> computeError(const std::vector<double>& targets,
                                          const std::vector<double>& predictions, int n);
  static double computeCorrelation(const std::vector<double>& a, const std::vector<double>& b,
                                   int n);
  static double denormalize(double x, const std::vector<double>& bounds);
  double normalizeLogP(double x, const std::vector<double>& bounds) const;
  void sum(double* a, const double* b, int n) const;
  double computeAverageAtomsNumber(Molecule* const* molecules, int n) const;
  void normalizeOut(double* values, int n, int divisor) const;
  void computeAverageOut(double* values, int n, int divisor) const;
  void print(const double* values, int n, std::string label) const;

 private:
  int mnnOutputs() const { return options.MNN_OUTPUTS_NUMBER; }
  std::vector<double> labels_;
};

// Opens the model's fast path over the given lists for its lifetime (no effect
// when one is already open).
class FastScope {
 public:
  FastScope(Tarnel& model, std::initializer_list<MoleculeList> lists);
  ~FastScope();
  FastScope(const FastScope&) = delete;
  FastScope& operator=(const FastScope&) = delete;

 private:
  Tarnel& model_;
  bool opened_ = false;
};
