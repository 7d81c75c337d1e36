#pragma once
// The whole conversion run: read the input, convert every molecule that can
// be, report the others, write the data set and its row map.

#include <iosfwd>
#include <string>
#include <vector>

#include "ConvertOptions.h"
#include "MoleculeSource.h"
#include "Record.h"

namespace tarnel {

struct ConvertSummary {
  long read = 0, converted = 0, skipped = 0;
};

// A whole conversion in memory: the data set file's text and the row map's.
struct ConvertedData {
  ConvertSummary summary;
  std::string dataSet;               // the count line, then the records
  std::string index;                 // the row map: record, input row, id
  std::vector<std::string> records;  // per record: its text in the data set
  std::vector<long> rows;            // per record: its 0-based input row
  std::vector<std::string> ids;      // per record: its id ("" without an id column)
  std::vector<std::string> smiles;   // per record: its SMILES as given ("" for SD input)
};

// The header of a data set file of several targets: "targets K" and the K
// names, each one word (blanks and control characters become underscores).
// Throws Fatal when two names come out as one word.
std::string dataSetTargetsHeader(const std::vector<std::string>& names);

// Why a label text cannot be a class of target `target` of `targets` ("" when
// it is 0, 1 or missing).
std::string classLabelRefusal(const std::string& label, int target, int targets);
// The first such reason among a read row's target texts, or "".
std::string classLabelsRefusal(const SourceRecord& row);

// Why a target cannot be learnt ("" when it can): beyond 1e150 in size the
// trainer's scaling and squared errors leave the doubles' range.
std::string targetRefusal(double target);

// One read molecule to a record (name, atoms, bonds, target and logP text):
// "" on success, else the reason it is skipped. coordinates: as moleculeToRecord.
std::string convertRecord(const SourceRecord& source, const RecordSettings& settings, Record& record,
                          bool coordinates = true);

// Converts as options say (options.output is not used); skip lines and the
// summary go to report. Throws Fatal when the input cannot be read or no
// molecule could be converted.
ConvertedData convertInMemory(const ConvertOptions& options, std::ostream& report);
// The same on the input's text already opened as `in` (options.input names it).
ConvertedData convertInMemory(const ConvertOptions& options, std::istream& in, std::ostream& report);

// Converts as options say; skip lines and the summary go to report. Throws
// Fatal when the input cannot be read, an output cannot be written, or no
// molecule could be converted.
ConvertSummary convert(const ConvertOptions& options, std::ostream& report);

// Command-line entry; throws Fatal like convert().
int runConvert(int argc, char** argv);

}  // namespace tarnel
