#include "MoleculeFeatures.h"

#include <GraphMol/Descriptors/AUTOCORR2D.h>
#include <GraphMol/Descriptors/Crippen.h>
// The library is built with Eigen and exports BCUT2D; its header declares it
// only for code built with Eigen too, which this code does not need.
#ifndef RDK_HAS_EIGEN3
#define RDK_HAS_EIGEN3
#include <GraphMol/Descriptors/BCUT.h>
#undef RDK_HAS_EIGEN3
#else
#include <GraphMol/Descriptors/BCUT.h>
#endif
#include <GraphMol/Descriptors/MQN.h>
#include <GraphMol/Descriptors/MolSurf.h>
#include <GraphMol/Descriptors/Property.h>
#include <GraphMol/Fingerprints/MorganFingerprints.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/PeriodicTable.h>
#include <GraphMol/PartialCharges/GasteigerCharges.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>
#include <DataStructs/ExplicitBitVect.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>

#include "FragmentPatterns.h"

namespace tarnel {
namespace {

constexpr int kMqnCount = 42;
constexpr int kSlogPBins = 12, kSmrBins = 10, kPeoeBins = 14;
constexpr int kBcutCount = 8, kChargeCount = 4;
constexpr int kGasteigerIterations = 12;  // RDKit's default
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Constructing the registry registers RDKit's properties once; a function
// static is initialised once even when several threads get here together.
const RDKit::Descriptors::Properties& properties() {
  static const RDKit::Descriptors::Properties all;
  return all;
}

std::vector<std::string> makeNames() {
  std::vector<std::string> names = properties().getPropertyNames();
  for (int i = 1; i <= kMqnCount; ++i) names.push_back("MQN" + std::to_string(i));
  for (int i = 1; i <= kSlogPBins; ++i) names.push_back("SlogP_VSA" + std::to_string(i));
  for (int i = 1; i <= kSmrBins; ++i) names.push_back("SMR_VSA" + std::to_string(i));
  for (int i = 1; i <= kPeoeBins; ++i) names.push_back("PEOE_VSA" + std::to_string(i));
  return names;
}

// Writes exactly `expected` values whatever the vector's length: missing ones become NaN and
// surplus ones are dropped, so the next block still starts where its names do. With 42 expected
// and 40 given, to[40] and to[41] are NaN and the result is to + 42.
template <class T>
double* copyOut(const std::vector<T>& from, std::size_t expected, double* to) {
  for (std::size_t i = 0; i < expected; ++i)
    to[i] = i < from.size() ? static_cast<double>(from[i]) : std::numeric_limits<double>::quiet_NaN();
  return to + expected;
}

// The functional groups' SMARTS read once; matching reads them only.
const std::vector<std::unique_ptr<RDKit::ROMol>>& fragmentQueries() {
  static const std::vector<std::unique_ptr<RDKit::ROMol>> queries = [] {
    std::vector<std::unique_ptr<RDKit::ROMol>> q;
    for (const FragmentPattern& p : fragmentPatterns()) {
      q.emplace_back(RDKit::SmartsToMol(p.smarts));
      if (!q.back()) throw std::logic_error(std::string("unreadable functional group SMARTS for ") + p.name);
    }
    return q;
  }();
  return queries;
}

// Largest and smallest Gasteiger charge, then the larger and the smaller of
// their magnitudes (how RDKit's Max/MinAbsPartialCharge are defined).
void chargeExtremes(const std::vector<double>& charges, double* out) {
  std::fill(out, out + kChargeCount, kNaN);
  double hi = -HUGE_VAL, lo = HUGE_VAL;
  for (double c : charges)
    if (std::isfinite(c)) hi = std::max(hi, c), lo = std::min(lo, c);
  if (hi < lo) return;  // no atom has a charge
  out[0] = hi, out[1] = lo;
  out[2] = std::max(std::abs(hi), std::abs(lo)), out[3] = std::min(std::abs(hi), std::abs(lo));
}

// RDKit's BCUT2D(mol) types every atom for Crippen again and computes the
// Gasteiger charges again. The same eigenvalues, bit for bit, come from its
// one-property form over the masses, the charges computed once here and the
// Crippen contributions that the VSA descriptors left cached on the molecule.
// Empty when RDKit cannot assign every atom a charge, as BCUT2D(mol) then
// throws; any other failure goes back to BCUT2D(mol) itself.
std::vector<double> bcut(const RDKit::ROMol& mol, const std::vector<double>* charges) {
  if (charges == nullptr) return {};
  std::vector<double> values;
  try {
    const unsigned n = mol.getNumAtoms();
    std::vector<double> mass(n), logP(n), mr(n);
    for (const RDKit::Atom* atom : mol.atoms()) mass[atom->getIdx()] = atom->getMass();
    RDKit::Descriptors::getCrippenAtomContribs(mol, logP, mr);
    const std::vector<double>* properties[] = {&mass, charges, &logP, &mr};
    for (const std::vector<double>* property : properties) {
      const std::pair<double, double> extremes = RDKit::Descriptors::BCUT2D(mol, *property);
      values.push_back(extremes.first);
      values.push_back(extremes.second);
    }
  } catch (const std::exception&) {
    try {
      values = RDKit::Descriptors::BCUT2D(mol);
    } catch (const std::exception&) {
      values.clear();  // too few atoms: missing
    }
  }
  return values;
}

// Bin edges of RDKit's EState_VSA (over the index) and VSA_EState (over the
// area); a value on an edge goes to the bin above it.
constexpr double kEStateEdges[] = {-0.390, 0.290, 0.717, 1.165, 1.540, 1.807, 2.05, 4.69, 9.17, 15.0};
constexpr double kAreaEdges[] = {4.78, 5.00, 5.410, 5.740, 6.00, 6.07, 6.45, 7.00, 11.0};

template <std::size_t N>
std::size_t binOf(const double (&edges)[N], double x) {
  return static_cast<std::size_t>(std::upper_bound(edges, edges + N, x) - edges);
}

int principalQuantumNumber(int atomicNumber) {
  constexpr int periodEnds[] = {2, 10, 18, 36, 54, 86};
  int n = 1;
  for (int end : periodEnds)
    if (atomicNumber > end) ++n;
  return n;
}

// Each atom's intrinsic state (4 / N^2 * valence electrons + 1) / degree,
// perturbed by every other atom's difference over the squared distance + 1.
std::vector<double> estateIndices(const RDKit::ROMol& mol) {
  const unsigned n = mol.getNumAtoms();
  std::vector<double> intrinsic(n, 0.0);
  const RDKit::PeriodicTable* table = RDKit::PeriodicTable::getTable();
  for (const RDKit::Atom* atom : mol.atoms()) {
    const unsigned degree = atom->getDegree();
    if (degree == 0) continue;
    const int z = atom->getAtomicNum();
    const double valence = table->getNouterElecs(z) - static_cast<int>(atom->getTotalNumHs());
    const int N = principalQuantumNumber(z);
    intrinsic[atom->getIdx()] = (4.0 / (N * N) * valence + 1) / degree;
  }
  const double* distances = RDKit::MolOps::getDistanceMat(mol, false, false);
  std::vector<double> perturbation(n, 0.0);
  for (unsigned i = 0; i < n; ++i)
    for (unsigned j = i + 1; j < n; ++j) {
      const double p = distances[i * n + j] + 1;
      if (p >= 1e6) continue;  // another fragment
      const double d = (intrinsic[i] - intrinsic[j]) / (p * p);
      perturbation[i] += d;
      perturbation[j] -= d;
    }
  for (unsigned i = 0; i < n; ++i) perturbation[i] += intrinsic[i];
  return perturbation;
}

}  // namespace

void morganBits(const RDKit::ROMol& mol, std::uint64_t* words) {
  std::fill(words, words + kMorganWords, std::uint64_t{0});
  const std::unique_ptr<ExplicitBitVect> fp(
      RDKit::MorganFingerprints::getFingerprintAsBitVect(mol, kMorganRadius, kMorganBits));
  // Bit 70 lands in word 1 as bit 6. The shifted one must be 64 bits wide, as i % 64 goes up to
  // 63.
  for (unsigned i = 0; i < static_cast<unsigned>(kMorganBits); ++i)
    if (fp->getBit(i)) words[i / 64] |= std::uint64_t{1} << (i % 64);
}

void morganCounts(const RDKit::ROMol& mol, double* counts, int size) {
  std::fill(counts, counts + size, 0.0);
  const std::unique_ptr<RDKit::SparseIntVect<std::uint32_t>> fp(
      RDKit::MorganFingerprints::getHashedFingerprint(mol, kMorganRadius,
                                                      static_cast<unsigned>(size)));
  // Slots without an entry keep the 0.0 of the fill above.
  for (const auto& [slot, count] : fp->getNonzeroElements())
    counts[slot % static_cast<std::uint32_t>(size)] += count;
}

const std::vector<std::string>& descriptorNames() {
  static const std::vector<std::string> names = makeNames();
  return names;
}

void descriptors(const RDKit::ROMol& mol, double* values) {
  const std::size_t registered = properties().getPropertyNames().size();
  double* at = copyOut(properties().computeProperties(mol), registered, values);
  at = copyOut(RDKit::Descriptors::calcMQNs(mol), kMqnCount, at);
  at = copyOut(RDKit::Descriptors::calcSlogP_VSA(mol), kSlogPBins, at);
  at = copyOut(RDKit::Descriptors::calcSMR_VSA(mol), kSmrBins, at);
  copyOut(RDKit::Descriptors::calcPEOE_VSA(mol), kPeoeBins, at);
}

const std::vector<std::string>& extraDescriptorNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"BCUT2D_MWHI",  "BCUT2D_MWLOW",   "BCUT2D_CHGHI",  "BCUT2D_CHGLO",
                                  "BCUT2D_LOGPHI", "BCUT2D_LOGPLOW", "BCUT2D_MRHI",   "BCUT2D_MRLOW",
                                  "MaxPartialCharge", "MinPartialCharge", "MaxAbsPartialCharge",
                                  "MinAbsPartialCharge"};
    for (const FragmentPattern& p : fragmentPatterns()) n.emplace_back(p.name);
    return n;
  }();
  return names;
}

void extraDescriptors(const RDKit::ROMol& mol, double* values) {
  // Strict first, as BCUT2D wants them; where an atom has no parameters the
  // charge extremes still come from RDKit's defaults for it.
  std::vector<double> charges(mol.getNumAtoms());
  bool everyAtomCharged = true;
  try {
    RDKit::computeGasteigerCharges(mol, charges, kGasteigerIterations, true);
  } catch (const std::exception&) {
    everyAtomCharged = false;
  }
  double* at = copyOut(bcut(mol, everyAtomCharged ? &charges : nullptr), kBcutCount, values);
  bool charged = everyAtomCharged;
  if (!charged) try {
      RDKit::computeGasteigerCharges(mol, charges, kGasteigerIterations, false);
      charged = true;
    } catch (const std::exception&) {
    }
  if (charged)
    chargeExtremes(charges, at);
  else
    std::fill(at, at + kChargeCount, kNaN);
  at += kChargeCount;
  RDKit::SubstructMatchParameters params;  // unique matches, as RDKit's fr_ descriptors count them
  for (const auto& query : fragmentQueries())
    *at++ = static_cast<double>(RDKit::SubstructMatch(mol, *query, params).size());
}

const std::vector<std::string>& estateDescriptorNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"MaxEStateIndex", "MinEStateIndex", "MaxAbsEStateIndex", "MinAbsEStateIndex"};
    for (std::size_t i = 1; i <= std::size(kEStateEdges) + 1; ++i) n.push_back("EState_VSA" + std::to_string(i));
    for (std::size_t i = 1; i <= std::size(kAreaEdges) + 1; ++i) n.push_back("VSA_EState" + std::to_string(i));
    return n;
  }();
  return names;
}

void estateDescriptors(const RDKit::ROMol& mol, double* values) {
  std::fill(values, values + kEStateCount, 0.0);
  const std::vector<double> e = estateIndices(mol);
  if (e.empty()) {
    std::fill(values, values + 4, kNaN);
  } else {
    const auto [lo, hi] = std::minmax_element(e.begin(), e.end());
    values[0] = *hi, values[1] = *lo;
    double absHi = 0, absLo = HUGE_VAL;
    for (double x : e) absHi = std::max(absHi, std::abs(x)), absLo = std::min(absLo, std::abs(x));
    values[2] = absHi, values[3] = absLo;
  }
  std::vector<double> area(mol.getNumAtoms());
  double hydrogens = 0;
  RDKit::Descriptors::getLabuteAtomContribs(mol, area, hydrogens);
  double* byIndex = values + 4;
  double* byArea = byIndex + std::size(kEStateEdges) + 1;
  for (std::size_t i = 0; i < e.size(); ++i) {
    byIndex[binOf(kEStateEdges, e[i])] += area[i];
    byArea[binOf(kAreaEdges, area[i])] += e[i];
  }
}

void autocorrelations(const RDKit::ROMol& mol, double* values) {
  std::vector<double> v;
  try {
    RDKit::Descriptors::AUTOCORR2D(mol, v);
  } catch (const std::exception&) {
    v.clear();
  }
  copyOut(v, kAutocorrelationCount, values);
}

}  // namespace tarnel
