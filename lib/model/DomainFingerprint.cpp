/*
 * Computes domain fingerprints by way of examineInput, so a SMILES and an already parsed molecule
 * give the same bits; smilesFingerprint returns false for an empty SMILES before any parsing.
 */
#include "DomainFingerprint.h"

#include <GraphMol/RWMol.h>

#include "CsvSource.h"
#include "InputExamination.h"
#include "RdkitLog.h"

namespace tarnel {

bool parsedFingerprint(const RDKit::ROMol& parsed, std::uint64_t* words) {
  return examineInput(parsed, words).sanitized;
}

bool smilesFingerprint(const std::string& smiles, std::uint64_t* words) {
  if (smiles.empty()) return false;
  RdkitLogCapture log;
  std::string error;
  const std::unique_ptr<RDKit::RWMol> mol = parseSmiles(smiles, log, error);
  return mol != nullptr && parsedFingerprint(*mol, words);
}

}  // namespace tarnel
