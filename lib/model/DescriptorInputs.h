#pragma once
// The values of the descriptorInputs extension: RDKit's 2D descriptors of each
// molecule (MoleculeFeatures' descriptors()), computed from its SMILES and
// scaled on the training molecules. Each descriptor is centred on the
// training median and divided by a robust spread (the interquartile range
// over 1.349, the standard deviation when that is 0, else 1), then clipped to
// [-kDescriptorClip, kDescriptorClip]; a value RDKit cannot compute, or one
// that is not finite, is 0 after scaling (the training median). The model
// directory's descriptorScaling file keeps the centres and spreads, so every
// program that predicts scales the same way.

#include <string>
#include <vector>

namespace tarnel {

inline constexpr const char* kDescriptorScalingName = "descriptorScaling";
inline constexpr double kDescriptorClip = 5.0;

// Descriptors per molecule.
int descriptorInputCount();

// descriptorInputCount() values of a SMILES (NaN where RDKit cannot compute
// one); false, and the values untouched, when RDKit cannot read it.
bool rawDescriptorInputs(const std::string& smiles, double* values);

class DescriptorScaling {
 public:
  // From rows x descriptorInputCount() raw values, row after row.
  static DescriptorScaling fit(const std::vector<double>& raw, std::size_t rows);
  // The file's text: a header line, then "name centre spread" per descriptor.
  std::string text() const;
  // Refuses (Fatal, naming `source`) a text that is not text() of this build's descriptors.
  static DescriptorScaling parse(const std::string& text, const std::string& source);
  // count() raw values into `scaled`.
  void apply(const double* raw, double* scaled) const;
  int count() const { return static_cast<int>(centre_.size()); }

 private:
  std::vector<double> centre_, spread_;
};

}  // namespace tarnel
