#include "DescriptorInputs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include "General.h"
#include "MoleculeFeatures.h"
#include "RdkitLog.h"

namespace tarnel {

namespace {

const char* const kHeader = "descriptor-scaling";

// The q-quantile of sorted values, linear between neighbours.
double quantile(const std::vector<double>& sorted, double q) {
  const double at = q * static_cast<double>(sorted.size() - 1);
  const std::size_t low = static_cast<std::size_t>(std::floor(at));
  const std::size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (at - static_cast<double>(low)) * (sorted[high] - sorted[low]);
}

}  // namespace

int descriptorInputCount() { return static_cast<int>(descriptorNames().size()); }

bool rawDescriptorInputs(const std::string& smiles, double* values) {
  if (smiles.empty()) return false;
  const RdkitLogPause quiet;  // an unreadable SMILES is the caller's status, not a message
  std::unique_ptr<RDKit::RWMol> mol;
  try {
    mol.reset(RDKit::SmilesToMol(smiles));
  } catch (const std::exception&) {
    mol.reset();
  }
  if (!mol) return false;
  descriptors(*mol, values);
  return true;
}

DescriptorScaling DescriptorScaling::fit(const std::vector<double>& raw, std::size_t rows) {
  const std::size_t D = static_cast<std::size_t>(descriptorInputCount());
  if (raw.size() != rows * D) fatal("descriptor scaling: expected " + std::to_string(rows * D) + " values\n");
  DescriptorScaling s;
  s.centre_.assign(D, 0.0);
  s.spread_.assign(D, 1.0);
  std::vector<double> column;
  for (std::size_t c = 0; c < D; ++c) {
    column.clear();
    for (std::size_t r = 0; r < rows; ++r)
      if (std::isfinite(raw[r * D + c])) column.push_back(raw[r * D + c]);
    if (column.empty()) continue;
    std::sort(column.begin(), column.end());
    s.centre_[c] = quantile(column, 0.5);
    double spread = (quantile(column, 0.75) - quantile(column, 0.25)) / 1.349;
    if (!(spread > 0)) {
      // Mostly one value (rare counts): the standard deviation still tells the others apart.
      double mean = 0.0, squares = 0.0;
      for (double v : column) mean += v;
      mean /= static_cast<double>(column.size());
      for (double v : column) squares += (v - mean) * (v - mean);
      spread = std::sqrt(squares / static_cast<double>(column.size()));
    }
    if (spread > 0 && std::isfinite(spread)) s.spread_[c] = spread;
  }
  return s;
}

std::string DescriptorScaling::text() const {
  std::string out = std::string(kHeader) + " " + std::to_string(count()) + "\n";
  const std::vector<std::string>& names = descriptorNames();
  for (int c = 0; c < count(); ++c)
    out += names[static_cast<std::size_t>(c)] + " " + shortestDecimal(centre_[c]) + " " + shortestDecimal(spread_[c]) + "\n";
  return out;
}

DescriptorScaling DescriptorScaling::parse(const std::string& text, const std::string& source) {
  const std::vector<std::string>& names = descriptorNames();
  std::istringstream in(text);
  std::string word, countWord;
  int count = 0;
  if (!(in >> word >> countWord) || word != kHeader || !parseWholeInt(countWord, count) ||
      count != static_cast<int>(names.size()))
    fatal(source + ": expected \"" + kHeader + " " + std::to_string(names.size()) + "\" on the first line\n");
  DescriptorScaling s;
  for (int c = 0; c < count; ++c) {
    std::string name, centre, spread;
    double a = 0, b = 0;
    if (!(in >> name >> centre >> spread) || name != names[static_cast<std::size_t>(c)] || !parseWholeReal(centre, a) ||
        !parseWholeReal(spread, b) || !std::isfinite(a) || !(b > 0) || !std::isfinite(b))
      fatal(source + ": line " + std::to_string(c + 2) + ": expected \"" + names[static_cast<std::size_t>(c)] +
            " CENTRE SPREAD\" (finite numbers, the spread above 0)\n");
    s.centre_.push_back(a);
    s.spread_.push_back(b);
  }
  if (in >> word) fatal(source + ": unexpected \"" + word.substr(0, 40) + "\" after the last descriptor\n");
  return s;
}

void DescriptorScaling::apply(const double* raw, double* scaled) const {
  for (int c = 0; c < count(); ++c) {
    const double z = (raw[c] - centre_[c]) / spread_[c];
    scaled[c] = std::isfinite(z) ? std::clamp(z, -kDescriptorClip, kDescriptorClip) : 0.0;
  }
}

}  // namespace tarnel
