#pragma once
// The whole conversion run: read the input, convert every molecule that can
// be, report the others, write the data set and its row map.

#include <iosfwd>

#include "ConvertOptions.h"

struct ConvertSummary {
  long read = 0, converted = 0, skipped = 0;
};

// Converts as options say; skip lines and the summary go to report. Throws
// Fatal when the input cannot be read, an output cannot be written, or no
// molecule could be converted.
ConvertSummary convert(const ConvertOptions& options, std::ostream& report);

// Command-line entry; throws Fatal like convert().
int runConvert(int argc, char** argv);
