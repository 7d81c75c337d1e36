// Model construction, vocabulary and child-slot count, destructor, and the scope
// that opens the fast path.
#include "Tarnel.h"

#include <algorithm>
#include <iostream>

#include "AtomFeatures.h"
#include "Console.h"
#include "FastEval.h"
#include "FastPath.h"
#include "General.h"

Tarnel::Tarnel(Molecule* const* molecules, const myOptions& options_, int moleculeCount,
               std::string modelDir_, int predictMode)
    : modelDir(std::move(modelDir_)) {
  popertiesNum = options_.properties;
  const bool descriptorInputs = options_.descriptorInputs != 0;
  if (predictMode == 0) {
    // Everything that can refuse the molecules (the neighbour limit among
    // them, missing descriptor inputs) runs before the first file of the
    // directory is touched.
    setUpDescriptorInputs(molecules, moleculeCount, predictMode, descriptorInputs);
    totalAtoms = getAllAtoms(molecules, moleculeCount);
    MAX_CHILDREN = getMaxNumberOfChildren(molecules, moleculeCount);
    logTP.open(filePath("logTP"), std::ios::app);
    console() << filePath("logTP") << '\n';
    if (!logTP.is_open()) fatal("CANNOT OPEN logTP file\n");
    logTPVal.open(filePath("logTPVal"), std::ios::app);
    console() << filePath("logTPVal") << '\n';
    if (!logTPVal.is_open()) fatal("CANNOT OPEN logTPVal file\n");
    writeTotalAtoms(filePath("totalAtoms"));
    options = options_;
    console() << "Seed=" << options.seed << '\n';
    for (const std::string& symbol : totalAtoms) console() << symbol << ' ';
    console() << '\n';
    ATOM_NUMBER = static_cast<int>(totalAtoms.size());
    writeMAX_CHILDREN(filePath("MAX_CHILDREN"));
    writeExtensions(filePath("extensions"));
    writeDescriptorCount();
    console() << "MAX_CHILDREN=" << MAX_CHILDREN << '\n';
  } else {
    const std::vector<std::string> newAtoms = getAllAtoms(molecules, moleculeCount);
    readTotalAtoms(filePath("totalAtoms"));
    compareTotalAtoms(totalAtoms, newAtoms);
    ATOM_NUMBER = static_cast<int>(totalAtoms.size());
    const int needed = getMaxNumberOfChildren(molecules, moleculeCount);
    readMAX_CHILDREN(filePath("MAX_CHILDREN"));
    checkExtensions(filePath("extensions"), options_);
    setUpDescriptorInputs(molecules, moleculeCount, predictMode, descriptorInputs);
    // Summed children have no slots to run out of.
    if (needed > MAX_CHILDREN && options_.childSums == 0) {
      fatal("MAX_CHILDREN=" + std::to_string(MAX_CHILDREN) + "\nMAX_CHILDRENPredict=" +
            std::to_string(needed) + "\ntotalAtoms=" + std::to_string(totalAtoms.size()) +
            "\ntotalAtomsPredict=" + std::to_string(newAtoms.size()) + "\n");
    }
    options = options_;
    console() << "MAX_CHILDREN=" << MAX_CHILDREN << '\n';
  }

  const int n = mnnOutputs();
  const int contextual = options.childSums != 0 ? FastEval::bondBlocks * (n + 1) : MAX_CHILDREN * (n + 1);
  const std::vector<int> atomGroups = attributeGroups();
  TOTAL_INPUTS = contextual + static_cast<int>(atomGroups.size());
  console() << "TOTAL_INPUTS=" << TOTAL_INPUTS << '\n' << "ATOM_NUMBER=" << ATOM_NUMBER << '\n';

  MNN = std::make_unique<NNt>(static_cast<int>(atomGroups.size()), contextual, options.MNN_HIDDEN_UNITS, n,
                              atomGroups.data(), 2, 0, 1);
  MNN->initWeights(options.seed);
  if (descriptorCount > 0 && (popertiesNum == 0 || popertiesNum == 1)) {
    // One group per input: logP (when used), then each descriptor.
    const std::vector<int> groups(static_cast<std::size_t>(popertiesNum + descriptorCount), 1);
    ONN = std::make_unique<NNt>(static_cast<int>(groups.size()), n, options.ONN_HIDDEN_UNITS,
                                options.ONN_OUTPUTS_NUMBER, groups.data(), 2, 1, 1);
  } else if (popertiesNum <= 0) {
    ONN = std::make_unique<NNt>(0, n, options.ONN_HIDDEN_UNITS, options.ONN_OUTPUTS_NUMBER,
                                nullptr, 2, 1, 1);
  } else if (popertiesNum == 1) {
    console() << "popertiesNum=" << 1 << '\n';
    const int logPGroup[1] = {1};
    ONN = std::make_unique<NNt>(1, n, options.ONN_HIDDEN_UNITS, options.ONN_OUTPUTS_NUMBER,
                                logPGroup, 2, 1, 1);
  } else {
    fatal("properties must be 0 or 1, not " + std::to_string(popertiesNum) + "\n");
  }
  // A classification output is a logit, unbounded; the sigmoid is applied outside.
  if (options.linearOutput != 0 || options.classification != 0) ONN->useLinearOutput();
  outputLoss = OutputLoss(options.ONN_OUTPUTS_NUMBER, options.classification != 0);
  ONN->initWeights(options.seed);
}

Tarnel::~Tarnel() {
  console() << "TARNEL DESTRUCTOR" << std::endl;
  ONN.reset();
  MNN.reset();
}

std::vector<std::string> Tarnel::getAllAtoms(Molecule* const* molecules, int count) {
  std::vector<std::string> atoms;
  for (int m = 0; m < count; ++m) {
    const Graph& graph = *molecules[m]->graph;
    const int n = std::min<int>(molecules[m]->numAtoms, static_cast<int>(graph.nodes.size()));
    for (int i = 0; i < n; ++i) {
      std::string symbol = Molecule::unTranslateU(graph.nodes[i]->atomCode);
      if (std::find(atoms.begin(), atoms.end(), symbol) == atoms.end()) {
        atoms.push_back(std::move(symbol));
      }
    }
  }
  return atoms;
}

// Compares atom codes rather than the text of the symbols, so two spellings that translate to one
// code match. The check goes one way: training atoms absent from the new molecules are accepted.
void Tarnel::compareTotalAtoms(std::vector<std::string> trainingAtoms,
                               std::vector<std::string> newAtoms) {
  std::vector<int> trainingCodes;
  trainingCodes.reserve(trainingAtoms.size());
  for (const std::string& symbol : trainingAtoms) trainingCodes.push_back(Molecule::translateU(symbol));
  std::vector<int> newCodes;
  newCodes.reserve(newAtoms.size());
  for (const std::string& symbol : newAtoms) newCodes.push_back(Molecule::translateU(symbol));
  for (int code : newCodes) {
    if (std::find(trainingCodes.begin(), trainingCodes.end(), code) == trainingCodes.end()) {
      fatal("TEST SET CONTAINS AN ATOM WHICH IS NOT INSIDE THE TRAINING SET\n");
    }
  }
}

// The number of children depends on the root, so each root has to be tried: in a chain of three
// atoms the middle one has two children when it is the root but one when an end is. The result
// stays 0 if there are no molecules.
int Tarnel::getMaxNumberOfChildren(Molecule* const* molecules, int count) {
  // One root at a time: the per-root tables of loadNeighbours() take hundreds of
  // bytes per (root, node) pair, gigabytes for a molecule of a few thousand atoms.
  int result = 0;
  Graph::Orientation orientation;
  for (int m = 0; m < count; ++m) {
    const Graph& graph = *molecules[m]->graph;
    graph.checkComponents();
    for (int r = 0; r < graph.numNodes; ++r) {
      graph.orient(r, orientation);
      for (int v = 0; v < graph.numNodes; ++v) result = std::max(result, orientation.children(v));
    }
  }
  return result;
}

// Returns the widths of the one-hot groups in input order: elements, then atom features, then the
// parent bond. The RootedGraphs constructor computes its input positions in the same order, so a
// group added or moved here has to change there too.
std::vector<int> Tarnel::attributeGroups() const {
  std::vector<int> groups{ATOM_NUMBER};
  if (options.atomInputs != 0)
    groups.insert(groups.end(), {AtomFeatures::degreeWidth, AtomFeatures::hydrogenWidth, AtomFeatures::chargeWidth,
                                 AtomFeatures::flagWidth, AtomFeatures::flagWidth});
  if (options.parentBond != 0) groups.push_back(RootedGraphs::parentBondWidth);
  return groups;
}

ModelView Tarnel::view() {
  return {*MNN, *ONN, options, totalAtoms, cellInputs(), outputLoss, popertiesNum};
}

// Must describe the same groups as attributeGroups(), as both read the same options. Child order
// is dropped only together with childSums, since a sum does not depend on the order of its terms,
// whereas with fixed slots the order decides which inputs a child fills.
RootedGraphs::Inputs Tarnel::cellInputs() const {
  RootedGraphs::Inputs inputs;
  inputs.vocabularySize = ATOM_NUMBER;
  inputs.atomInputs = options.atomInputs != 0;
  inputs.parentBond = options.parentBond != 0;
  inputs.unorderedChildren = options.childSums != 0;
  return inputs;
}

void Tarnel::refuseReferencePath() const {
  if (options.changesNodeInputs())
    fatal("THE PER-VISIT EVALUATION DOES NOT SUPPORT childSums, atomInputs OR parentBond: "
          "EVALUATE THE MOLECULE INSIDE A FastScope\n");
}

// Gives both networks the same seed, as the constructor does, and overwrites whatever weights they
// have learnt.
void Tarnel::initWeights(int seed) {
  MNN->initWeights(seed);
  ONN->initWeights(seed);
}

FastScope::FastScope(Tarnel& model, std::initializer_list<MoleculeList> lists) : model_(model) {
  if (model_.fastPath) return;
  model_.fastPath = std::make_unique<FastPath>(model_.view(), lists);
  opened_ = true;
}

FastScope::~FastScope() {
  if (opened_) model_.fastPath.reset();
}
