#pragma once
// The manifest of a model directory: a small "key value" text file saying how
// the model was made (program version, command line, input checksum), how new
// molecules must be converted for it, the options, vocabulary, child-slot count
// and bounds every seed model shares, each seed model's seed and kept epochs,
// and the checksum of every file the seed models predict with.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "ModelOptions.h"
#include "MoleculeToRecord.h"

namespace tarnel {

// How a model's molecules were converted; new molecules are converted the same way.
struct ConversionSettings {
  // "csv", "sdf" or "smiles" (converted with RDKit), "dataset" (a data set file,
  // taken as it was: how it was converted is not known).
  std::string inputFormat = "csv";
  RecordSettings record;
  // Where logP came from: "" for RDKit's Crippen logP, else the CSV column or
  // SD data item that held it (new molecules need the same).
  std::string logPSource;
  std::string smilesColumn = "smiles";  // CSV input: the default for prediction
};

struct SeedModel {
  int seed = 0;
  std::vector<int> keptEpochs;  // the trainer's `models` file, in its order
};

struct Manifest {
  static constexpr int kFormatVersion = 1;
  int formatVersion = kFormatVersion;
  std::string programVersion;
  std::string commandLine;  // the arguments, each quoted for a POSIX shell where needed
  std::string input;        // the input file as given
  std::string inputSha256;
  ConversionSettings conversion;
  std::string targetSource;  // CSV column or SD data item of the (first) target
  // With several targets, every target's column or data item in output order
  // (the first is targetSource); empty for a model of one target.
  std::vector<std::string> targetSources;
  long moleculesRead = 0, moleculesSkipped = 0;
  int trainingMolecules = 0, validationMolecules = 0;
  double validationShare = 0.1;
  std::uint64_t splitSeed = 1;
  tarnel::ModelOptions options;  // seed: that of model 0
  std::vector<std::string> vocabulary;
  int maxChildren = 0;
  // The trainer's six (target min, max, scaled min, max, logP min, max), then
  // the lowest and highest training value of each further target.
  std::vector<double> bounds;
  std::vector<SeedModel> models;
  std::vector<std::pair<std::string, std::string>> files;  // path relative to the directory, SHA-256
  // `tarnel train --tune`: its plan, each candidate tried with its inner-fold
  // scores, and the one chosen, a line each; empty for a model trained as asked.
  std::vector<std::string> tune;

  int targets() const { return options.ONN_OUTPUTS_NUMBER; }
  bool classification() const { return options.classification != 0; }
  // The K targets' names in output order.
  std::vector<std::string> targetNames() const;
};

// The manifest's file name inside a model directory.
inline const char* kManifestName = "manifest";

std::string manifestText(const Manifest& manifest);
// Reads manifest text; anything missing, repeated, unknown or malformed (and a
// format version this program does not know) throws Fatal naming `source` and the line.
Manifest parseManifest(std::istream& in, const std::string& source);

// Writes dir/manifest atomically; reads it back (a regular file inside dir;
// its text into `text` when given). Both throw Fatal naming the path.
void saveManifest(const std::string& dir, const Manifest& manifest);
Manifest loadManifest(const std::string& dir, std::string* text = nullptr);

}  // namespace tarnel
