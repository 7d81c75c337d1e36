/*
 * Reads a data set through DataSet and returns each molecule's rawTarget in the set's own order,
 * turning the reader's Fatal into a tarnel::Error.
 */
#include "DataSetTargets.h"

#include <fstream>
#include <sstream>

#include "Console.h"
#include "Error.h"
#include "DataSet.h"
#include "General.h"

namespace tarnel {

std::vector<double> readDataSetTargets(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw tarnel::Error("cannot open data set " + path);
  std::ostringstream progress;  // the reader's progress lines are of no use here
  // Declared after progress, so it is destroyed before the stream it was given.
  const ConsoleRedirect quiet(progress);
  try {
    const DataSet set(in, 1, path);
    std::vector<double> targets;
    targets.reserve(set.molecules.size());
    for (const auto& m : set.molecules) targets.push_back(m->rawTarget);
    return targets;
  } catch (const Fatal& e) {
    throw tarnel::Error(tarnel::messageLine(e));
  }
}

}  // namespace tarnel
