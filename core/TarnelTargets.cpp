// Several targets per molecule: their labels, their scales and their names.
#include <cmath>
#include <fstream>
#include <sstream>

#include "AtomicFile.h"
#include "Console.h"
#include "General.h"
#include "TargetScores.h"
#include "Tarnel.h"

// The pointer leads into the member labels_, which the next call overwrites: use the labels before
// asking for another molecule's.
const double* Tarnel::labelsOf(const Molecule& molecule) {
  const int K = targetCount();
  labels_.resize(static_cast<std::size_t>(K));
  labels_[0] = molecule.target;
  // A file of fewer targets than the model's outputs leaves the rest unlabelled.
  for (int k = 1; k < K; ++k)
    labels_[k] = static_cast<std::size_t>(k - 1) < molecule.moreTargets.size()
                     ? molecule.moreTargets[static_cast<std::size_t>(k - 1)]
                     : std::nan("");
  return labels_.data();
}

// Puts target k's own minimum and maximum in front of the four shared entries, so denormalize
// works for it unchanged. Extra pairs start at index 6: k = 1 reads entries 6 and 7, k = 2 reads 8
// and 9.
std::vector<double> Tarnel::targetBounds(int k, const std::vector<double>& bounds) {
  if (k == 0) return bounds;
  const std::size_t at = 6 + 2 * static_cast<std::size_t>(k - 1);
  return {bounds[at], bounds[at + 1], bounds[2], bounds[3], bounds[4], bounds[5]};
}

double Tarnel::reported(double output, int k, const std::vector<double>& bounds) const {
  if (classification()) return OutputLoss::sigmoid(output);
  if (k == 0) return denormalize(output, bounds);
  return denormalize(output, targetBounds(k, bounds));
}

// Fallback names count from 1, so k = 0 without a name is "target1".
std::string Tarnel::targetName(int k) const {
  if (static_cast<std::size_t>(k) < targetNames.size()) return targetNames[static_cast<std::size_t>(k)];
  return "target" + std::to_string(k + 1);
}

// Reads what the last ONN forward left behind, so call it right after that forward. Sums are laid
// out row by row and must start at zero: with K = 3, row 2 and k = 1 go to index 7.
void Tarnel::addOutputs(int row, std::vector<double>& sums) const {
  const int K = targetCount();
  const std::vector<double>& outputs = ONN->outputs();
  // Classification averages the models' probabilities, regression their outputs.
  for (int k = 0; k < K; ++k)
    sums[static_cast<std::size_t>(row) * K + k] +=
        classification() ? OutputLoss::sigmoid(outputs[static_cast<std::size_t>(k)]) : outputs[static_cast<std::size_t>(k)];
}

// A classification mean is already a probability, and passing it through reported would apply the
// sigmoid a second time.
double Tarnel::ensembleValue(double sum, int models, int k, const std::vector<double>& bounds) const {
  const double mean = sum / models;
  return classification() ? mean : reported(mean, k, bounds);
}

void Tarnel::writeEnsemble(Molecule* const* molecules, int n, const std::vector<double>& sums, int models,
                           const std::vector<double>& bounds, const std::string& name, std::ofstream& log) {
  const int K = targetCount();
  console() << "Writing " << name << '\n';
  for (int i = 0; i < n; ++i) {
    std::ostringstream line;
    for (int k = 0; k < K; ++k) {
      if (k > 0) line << '\t';
      line << ensembleValue(sums[static_cast<std::size_t>(i) * K + k], models, k, bounds) << '\t'
           << labelText(molecules[i]->rawTargetAt(k));
    }
    log << line.str() << '\n';
    console() << line.str() << '\n';
  }
}

// The flag is committed last, after the log has closed without error, so a reader that waits for
// the flag finds a finished log.
void Tarnel::closeWithFlag(std::ofstream& log, const std::string& logName, const std::string& flagName) {
  AtomicFile flag(filePath(flagName));
  if (!flag.isOpen()) fatal("CANNOT OPEN FLAG FILE\n");
  flag.stream() << "DONE";
  log.close();
  // Closing flushes buffered text, so a failed write may show up no earlier than here.
  if (!log) fatal("CANNOT WRITE " + filePath(logName) + "\n");
  flag.commit();
}

// A missing file is accepted and leaves targetName to its fallback. Names are split at white
// space, so a name cannot contain a blank.
void Tarnel::readTargetNames() {
  targetNames.clear();
  std::ifstream in(filePath("targets"));
  if (!in.is_open()) return;
  std::string name;
  while (in >> name) targetNames.push_back(name);
  if (static_cast<int>(targetNames.size()) != targetCount())
    fatal("THE targets FILE " + filePath("targets") + " NAMES " + std::to_string(targetNames.size()) +
          " TARGETS; THE MODEL HAS " + std::to_string(targetCount()) + " OUTPUTS\n");
}
