#include "DataSetTargets.h"

#include <fstream>
#include <sstream>

#include "Console.h"
#include "Error.h"
#include "DataSet.h"
#include "General.h"

namespace tarnel {

DataSetLabels readDataSetLabels(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw tarnel::Error("cannot open data set " + path);
  std::ostringstream progress;  // the reader's progress lines are of no use here
  const ConsoleRedirect quiet(progress);
  try {
    const DataSet set(in, 1, path);
    DataSetLabels out;
    out.names = set.targetNames;
    out.labels.resize(static_cast<std::size_t>(set.targetCount()));
    for (std::size_t k = 0; k < out.labels.size(); ++k)
      for (const auto& m : set.molecules) out.labels[k].push_back(m->rawTargetAt(static_cast<int>(k)));
    return out;
  } catch (const Fatal& e) {
    throw tarnel::Error(tarnel::messageLine(e));
  }
}

std::vector<double> readDataSetTargets(const std::string& path) { return readDataSetLabels(path).labels.at(0); }

}  // namespace tarnel
