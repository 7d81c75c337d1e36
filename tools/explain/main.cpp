// tarnelExplain: per-atom contributions to a model's predictions, as CSV files and pictures.
#include <iostream>
#include <string>

#include "ExplainRun.h"
#include "OutputCheck.h"
#include "RunMain.h"

using namespace tarnel;

namespace {

// Returns 0 even when some molecules, or all of them, could not be explained: that is reported,
// not treated as a failure of the run.
int runExplain(int argc, char** argv) {
  const ExplainArgs args = parseExplainArgs(argc, argv);
  if (args.help) {
    std::cout << kExplainUsage;
    checkStandardOutput();
    return 0;
  }
  const ExplainRequest& r = args.request;
  const ExplainSummary s = explainFile(r);
  // The summary goes to standard error. With 3 of 5 explained it reads "explained 3 of 5
  // molecules; 2 have no contributions, see the status column".
  std::cerr << "tarnelExplain: explained " << s.explained << " of " << s.rows << " molecules";
  if (s.explained < s.rows) std::cerr << "; " << s.rows - s.explained << " have no contributions, see the status column";
  std::cerr << "\nfiles: " << r.outDir << "/predictions.csv, " << r.outDir << "/contributions.csv"
            << (r.files.pictures ? ", " + r.outDir + "/molecules/" : std::string()) << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return runMain(runExplain, argc, argv); }
