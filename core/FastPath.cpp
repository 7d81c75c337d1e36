#include "FastPath.h"

#include <algorithm>
#include <limits>
#include <string>

#include "Molecule.h"
#include "NNt.h"
#include "myOptions.h"

namespace {

int vocabularyIndex(const std::vector<std::string>& vocabulary, const std::string& symbol) {
  const auto at = std::find(vocabulary.begin(), vocabulary.end(), symbol);
  return at == vocabulary.end() ? -1 : static_cast<int>(at - vocabulary.begin());
}

}  // namespace

std::vector<int> FastPath::attributeTable(const ModelView& model) {
  std::vector<int> table(static_cast<std::size_t>(Molecule::numAtomCodes));
  for (int code = 0; code < Molecule::numAtomCodes; ++code)
    table[code] = vocabularyIndex(model.vocabulary, Molecule::unTranslateU(code));
  return table;
}

int FastPath::cellLimit(const ModelView& model) {
  // Besides the evaluator's doubles, a cell costs its store entries and, while
  // the store is built, its key in the lookup table: about 128 bytes.
  const std::size_t perCell =
      sizeof(double) * static_cast<std::size_t>(model.options.MNN_HIDDEN_UNITS + 2 * model.options.MNN_OUTPUTS_NUMBER) + 128;
  return static_cast<int>(std::min<std::size_t>(moleculeBudget / perCell, std::numeric_limits<int>::max()));
}

int FastPath::otherCodesAttribute(const ModelView& model) {
  return vocabularyIndex(model.vocabulary, Molecule::unTranslateU(-1));
}

// A molecule that stands in several lists is kept once.
std::vector<Molecule*> FastPath::concatenate(std::initializer_list<MoleculeList> lists) {
  std::vector<Molecule*> all;
  std::unordered_map<const Molecule*, int> seen;
  for (const MoleculeList& list : lists)
    for (int i = 0; i < list.second; ++i)
      if (seen.emplace(list.first[i], 0).second) all.push_back(list.first[i]);
  return all;
}

FastPath::FastPath(const ModelView& model, std::initializer_list<MoleculeList> lists)
    : molecules_(concatenate(lists)),
      graphs_(molecules_.data(), static_cast<int>(molecules_.size()), attributeTable(model),
              otherCodesAttribute(model), model.cells, cellLimit(model)),
      eval_(model.mnn, graphs_.maxCells(), model.options.childSums != 0) {
  for (std::size_t m = 0; m < molecules_.size(); ++m) index_.emplace(molecules_[m], static_cast<int>(m));
}

int FastPath::indexOf(const Molecule* molecule) const {
  const auto at = index_.find(molecule);
  return at == index_.end() ? -1 : at->second;
}

double FastPath::forward(const ModelView& model, int m, const double* onnAttributes, double* descriptors) {
  return eval_.forward(model.mnn, model.onn, graphs_.molecule(m), onnAttributes, descriptors);
}

void FastPath::forwardBatch(const ModelView& model, int first, int count, const double* attributes, double* outputs,
                            int width, double* descriptors) {
  eval_.prepare(model.mnn);
  // One attribute input per molecule, as wide as the output network's (at least one value).
  const std::ptrdiff_t stride = std::max(1, model.onn.attributeWidth);
  const std::ptrdiff_t length = model.mnn.nOutputs;
  for (int i = 0; i < count; ++i) {
    const double y = eval_.forwardPrepared(model.mnn, model.onn, graphs_.molecule(first + i), attributes + i * stride,
                                           descriptors != nullptr ? descriptors + i * length : nullptr);
    if (width == 1) {
      outputs[i] = y;
      continue;
    }
    const std::vector<double>& all = model.onn.outputs();
    std::copy(all.begin(), all.begin() + width, outputs + static_cast<std::ptrdiff_t>(i) * width);
  }
}

double FastPath::trainStep(const ModelView& model, int m, const double* labels, double logP, double* onnAttributes) {
  return eval_.trainStep(model.mnn, model.onn, graphs_.molecule(m), model.loss, labels, logP, model.properties,
                         onnAttributes);
}
