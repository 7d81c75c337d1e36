#include "ModelFit.h"

#include <algorithm>

#include "Graph.h"
#include "Tarnel.h"

namespace tarnel {

std::string unfitReason(Molecule& molecule, const std::vector<int>& vocabularyCodes, int maxChildren, bool childSums) {
  std::string missing;
  const Graph& graph = *molecule.graph;
  const int n = std::min<int>(molecule.numAtoms, static_cast<int>(graph.nodes.size()));
  std::vector<int> reported;
  for (int i = 0; i < n; ++i) {
    const int code = graph.nodes[i]->atomCode;
    if (std::find(vocabularyCodes.begin(), vocabularyCodes.end(), code) != vocabularyCodes.end()) continue;
    if (std::find(reported.begin(), reported.end(), code) != reported.end()) continue;
    reported.push_back(code);
    missing += (missing.empty() ? "" : ", ") + Molecule::unTranslateU(code);
  }
  if (!missing.empty())
    return (reported.size() == 1 ? "element " : "elements ") + missing + " not in the model's vocabulary";
  // Summed children have no slots to run out of.
  if (childSums) return "";
  Molecule* one[1] = {&molecule};
  const int needed = Tarnel::getMaxNumberOfChildren(one, 1);
  if (needed > maxChildren)
    return "an atom with " + std::to_string(needed) + " bonded neighbours; the model saw at most " +
           std::to_string(maxChildren);
  return "";
}

}  // namespace tarnel
