#pragma once
// Reading, checking and writing the options of one model (OptionValues.h), as
// tarnel, tarnelCV and Python write them into a myOptions file.

#include <istream>
#include <string>

#include "Error.h"
#include "OptionValues.h"

namespace tarnel {

// A value or key that no option takes; the message names where it came from.
// It is the one error type of the programs, under the name the options use.
using OptionError = Error;

// The defaults with every extension and training lever off: what a list of
// option lines that leaves one out means (a manifest names only those on).
ModelOptions extensionsOff(ModelOptions options);

// Overrides the options a file names ("key value" words, the keys of
// myOptions). Refuses a misspelt key with the key it most likely meant, and
// malformed values, since either would otherwise train with a default.
// Returns true if it gave a seed.
bool readModelOptions(const std::string& path, ModelOptions& options);
// The same from a stream; `source` names it in messages.
bool readModelOptions(std::istream& in, const std::string& source, ModelOptions& options);
// Sets one option from its text; source names the file or line in errors.
void setModelOption(ModelOptions& options, const std::string& key, const std::string& value,
                    const std::string& source);
// Refuses values outside the table's ranges and an epsilonMin above epsilon.
void checkModelOptions(const ModelOptions& options, const std::string& source);
// "key value" lines in the trainer's member order, the extensions only when on.
std::string modelOptionsText(const ModelOptions& options);
// The same with the extensions that are off as "key 0" too: an options file
// (--options) read over defaults that switch them on still means these options.
std::string modelOptionsFileText(const ModelOptions& options);

}  // namespace tarnel
