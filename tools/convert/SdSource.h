#pragma once
// Molecules from an SD file (connection tables of the V2000 or V3000 kind,
// each followed by its data items and a "$$$$" line).

#include <istream>
#include <string>
#include <vector>

#include "MoleculeSource.h"
#include "RdkitLog.h"

struct SdProperties {
  std::string target, logP, id;  // data item names; empty = not used (id: the title line)
  // Second and later targets: with any, a missing item is a missing label.
  std::vector<std::string> moreTargets;
};

class SdSource : public MoleculeSource {
 public:
  SdSource(std::istream& in, const SdProperties& properties);
  bool next(SourceRecord& record) override;

 private:
  std::istream& in_;
  SdProperties properties_;
  RdkitLogCapture log_;
  long row_ = 0;
  long line_ = 0;  // lines read so far
};
