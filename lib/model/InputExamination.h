#pragma once
// What the model cannot see in an input molecule, said in its status: the
// graph has no stereochemistry (L- and D-alanine are one molecule to it), and
// isotopes are dropped for every element at conversion ([2H]C is methane, as
// [13CH4] is). And a hint for a salt or mixture refused for an element of a
// fragment the model never saw. Looked at in a sanitised copy of the parsed
// molecule, which also gives the domain fingerprint.

#include <cstdint>
#include <string>

namespace RDKit {
class ROMol;
}

namespace tarnel {

struct InputExamination {
  bool sanitized = false;  // false: RDKit cannot sanitise it (conversion says why)
  bool stereo = false;     // an assigned stereo centre or double-bond geometry
  bool isotopes = false;   // an atom with an isotope
  int fragments = 1;
};

// Examines a parsed, not yet sanitised molecule; fills `fingerprint`
// (kMorganWords words) when it is not null and the molecule sanitises.
InputExamination examineInput(const RDKit::ROMol& parsed, std::uint64_t* fingerprint);

// "ok", with "; stereo ignored" and "; isotopes ignored" as they apply.
std::string okStatus(const InputExamination& e);
// The reason a molecule has no prediction, with a hint when it has several
// fragments and was refused for an element, and the model keeps them all.
std::string refusalStatus(const std::string& reason, const InputExamination& e, bool modelKeepsLargestFragment);

}  // namespace tarnel
