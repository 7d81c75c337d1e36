#include "DomainFingerprint.h"

#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>

#include <exception>

#include "CsvSource.h"
#include "MoleculeFeatures.h"
#include "RdkitLog.h"

namespace tarnel {

bool parsedFingerprint(const RDKit::ROMol& parsed, std::uint64_t* words) {
  try {
    RDKit::RWMol mol(parsed);
    RDKit::MolOps::sanitizeMol(mol);
    morganBits(mol, words);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool smilesFingerprint(const std::string& smiles, std::uint64_t* words) {
  if (smiles.empty()) return false;
  RdkitLogCapture log;
  std::string error;
  const std::unique_ptr<RDKit::RWMol> mol = parseSmiles(smiles, log, error);
  return mol != nullptr && parsedFingerprint(*mol, words);
}

}  // namespace tarnel
