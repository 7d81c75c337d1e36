/*
 * Judges whether a molecule lies within reach of a model's training set. Training molecules enter
 * through add, which feeds two search indexes and keeps raw copies; setThresholds turns the
 * validation measures into two limits, and check holds a new molecule against both. text writes
 * limits and raw copies as lines, and parse rebuilds the object by calling add for each line.
 * setThresholds and parse both finish with ready, so the index is prepared before check is called
 * from several threads.
 */
#include "ApplicabilityDomain.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "General.h"
#include "MoleculeFeatures.h"

namespace tarnel {

ApplicabilityDomain::ApplicabilityDomain(int descriptorLength)
    : length_(descriptorLength), fingerprints_(kMorganWords), descriptors_(descriptorLength) {}

// The raw copies grow in step with the indexes: molecule i owns words from i * kMorganWords and
// values from i * length_, the layout text() reads back. The pointers carry no size, so the caller
// must supply kMorganWords words and length_ values.
void ApplicabilityDomain::add(const std::uint64_t* fingerprint, const double* descriptor) {
  fingerprints_.add(fingerprint);
  descriptors_.add(descriptor);
  bits_.insert(bits_.end(), fingerprint, fingerprint + kMorganWords);
  values_.insert(values_.end(), descriptor, descriptor + length_);
}

void ApplicabilityDomain::ready() const {
  const std::vector<std::uint64_t> none(kMorganWords, 0);
  fingerprints_.maxSimilarity(none.data());
}

void ApplicabilityDomain::setThresholds(const std::vector<double>& similarities, const std::vector<double>& distances) {
  similarityThreshold_ = lowerQuantile(similarities, kDomainTail);
  // Negating the distances makes the farthest ones the smallest, so one lower quantile serves both
  // measures: distances 1, 2 and 9 go in as -1, -2 and -9, and the outer minus turns the result
  // back into a distance.
  std::vector<double> negated;
  for (double d : distances) negated.push_back(-d);
  distanceThreshold_ = -lowerQuantile(negated, kDomainTail);
  ready();
}

DomainCheck ApplicabilityDomain::check(const std::uint64_t* fingerprint, const double* descriptor) const {
  DomainCheck c;
  c.similarity = fingerprint != nullptr ? fingerprints_.maxSimilarity(fingerprint)
                                        : std::numeric_limits<double>::quiet_NaN();
  c.distance = descriptors_.meanNearestDistance(descriptor, kDomainNeighbours);
  // Written as negated comparisons because a NaN compares false: without a fingerprint the
  // similarity test passes and the distance alone decides. A value equal to its threshold counts
  // as inside.
  c.inside = !(c.similarity < similarityThreshold_) && !(c.distance > distanceThreshold_);
  return c;
}

std::string ApplicabilityDomain::text() const {
  std::string t = "domain 1\n";
  t += "similarity-threshold " + shortestDecimal(similarityThreshold_) + "\n";
  t += "distance-threshold " + shortestDecimal(distanceThreshold_) + "\n";
  t += "training " + std::to_string(molecules()) + " " + std::to_string(length_) + "\n";
  char hex[17];
  for (int i = 0; i < molecules(); ++i) {
    for (int w = 0; w < kMorganWords; ++w) {
      // Zero padding gives each word exactly 16 digits, so the words need no separator and parse
      // finds word w at digit 16 * w.
      std::snprintf(hex, sizeof hex, "%016llx",
                    static_cast<unsigned long long>(bits_[static_cast<std::size_t>(i) * kMorganWords + static_cast<std::size_t>(w)]));
      t += hex;
    }
    for (int k = 0; k < length_; ++k) t += ' ' + shortestDecimal(values_[static_cast<std::size_t>(i * length_ + k)]);
    t += '\n';
  }
  return t;
}

ApplicabilityDomain ApplicabilityDomain::parse(const std::string& text, const std::string& source) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  const auto next = [&](const char* what) {
    if (!std::getline(in, line)) fatal(source + ": ends before " + what + "\n");
    ++number;
  };
  const auto bad = [&](const std::string& what) {
    fatal(source + " line " + std::to_string(number) + ": " + what + "\n");
  };
  next("its first line");
  if (line != "domain 1") bad("expected \"domain 1\"");
  double thresholds[2] = {0, 0};
  const char* keys[2] = {"similarity-threshold", "distance-threshold"};
  for (int k = 0; k < 2; ++k) {
    next(keys[k]);
    const std::string key = std::string(keys[k]) + " ";
    // A NaN limit is refused because each comparison with it would be false, and check would then
    // let everything pass on that measure.
    if (line.compare(0, key.size(), key) != 0 || !parseWholeReal(line.substr(key.size()), thresholds[k]) ||
        std::isnan(thresholds[k]))
      bad("expected " + key + "NUMBER");
  }
  next("the training count");
  int count = 0, length = 0;
  {
    std::istringstream words(line);
    std::string word, n, l, rest;
    words >> word >> n >> l;
    if (word != "training" || !parseWholeInt(n, count) || !parseWholeInt(l, length) || count < 0 || length < 1 ||
        length > 100000 || (words >> rest))
      bad("expected training MOLECULES LENGTH");
  }
  ApplicabilityDomain d(length);
  std::vector<std::uint64_t> bits(kMorganWords);
  std::vector<double> values(static_cast<std::size_t>(length));
  for (int i = 0; i < count; ++i) {
    next("the last training molecule");
    std::istringstream words(line);
    std::string hex, rest;
    words >> hex;
    // Checked before the conversion, so std::stoull meets only 16 plain digits at a time, which
    // fit a 64-bit word.
    if (hex.size() != static_cast<std::size_t>(kMorganWords) * 16 ||
        hex.find_first_not_of("0123456789abcdef") != std::string::npos)
      bad("expected " + std::to_string(kMorganWords * 16) + " hexadecimal digits");
    for (int w = 0; w < kMorganWords; ++w)
      bits[static_cast<std::size_t>(w)] = std::stoull(hex.substr(static_cast<std::size_t>(w) * 16, 16), nullptr, 16);
    for (double& v : values) {
      std::string word;
      if (!(words >> word) || !parseWholeReal(word, v) || !std::isfinite(v))
        bad("expected " + std::to_string(length) + " finite descriptor values");
    }
    if (words >> rest) bad("more than " + std::to_string(length) + " descriptor values");
    d.add(bits.data(), values.data());
  }
  if (std::getline(in, line) && !line.empty()) {
    ++number;
    bad("more lines than the " + std::to_string(count) + " training molecules");
  }
  // The file holds the limits already chosen, not the validation measures, so they are set
  // directly instead of through setThresholds; ready must therefore be called here.
  d.similarityThreshold_ = thresholds[0];
  d.distanceThreshold_ = thresholds[1];
  d.ready();
  return d;
}

}  // namespace tarnel
