#pragma once
// Whether a molecule looks like the model's training molecules, on two
// measures: the largest Tanimoto similarity of its fingerprint
// (DomainFingerprint) to a training molecule's, and the mean Euclidean
// distance of its learned descriptor (the sum of root states of seed model
// 0's first kept epoch) to the 5 nearest training descriptors. A molecule is
// out of the domain when it is less similar, or farther, than all but 5 % of
// the validation molecules were; the size of a molecule shows in the
// descriptor, which a fingerprint (a 200-carbon chain has the bits of decane)
// cannot see. Kept in the model directory's file "domain".

#include <cstdint>
#include <string>
#include <vector>

#include "SimilaritySearch.h"

namespace tarnel {

inline const char* kDomainName = "domain";
constexpr int kDomainNeighbours = 5;
constexpr double kDomainTail = 0.05;

struct DomainCheck {
  double similarity = 0, distance = 0;  // similarity NaN without a fingerprint
  bool inside = true;
};

class ApplicabilityDomain {
 public:
  explicit ApplicabilityDomain(int descriptorLength);
  // One training molecule: kMorganWords words and descriptorLength values.
  void add(const std::uint64_t* fingerprint, const double* descriptor);
  // Chooses the thresholds from the validation molecules' own measures.
  void setThresholds(const std::vector<double>& similarities, const std::vector<double>& distances);
  // fingerprint may be null (no RDKit molecule, as for data set input): then
  // only the descriptor decides.
  DomainCheck check(const std::uint64_t* fingerprint, const double* descriptor) const;
  int descriptorLength() const { return length_; }
  int molecules() const { return fingerprints_.size(); }
  double similarityThreshold() const { return similarityThreshold_; }
  double distanceThreshold() const { return distanceThreshold_; }

  std::string text() const;
  // Throws Fatal naming `source` for anything malformed.
  static ApplicabilityDomain parse(const std::string& text, const std::string& source);

 private:
  int length_;
  FingerprintIndex fingerprints_;
  DescriptorIndex descriptors_;
  std::vector<std::uint64_t> bits_;  // as added, for the file
  std::vector<double> values_;
  double similarityThreshold_ = 0, distanceThreshold_ = 0;
  void ready() const;  // builds the search order once, before threads share the index
};

}  // namespace tarnel
