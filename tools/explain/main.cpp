// tarnelExplain: per-atom contributions to a model's predictions, as CSV files and pictures.
#include <iostream>

#include "ExplainRun.h"
#include "General.h"

int main(int argc, char** argv) {
  try {
    const ExplainArgs args = parseExplainArgs(argc, argv);
    if (args.help) {
      std::cout << kExplainUsage;
      return 0;
    }
    const ExplainRequest& r = args.request;
    const ExplainSummary s = explainFile(r);
    std::cerr << "tarnelExplain: explained " << s.explained << " of " << s.rows << " molecules";
    if (s.explained < s.rows) std::cerr << "; " << s.rows - s.explained << " have no contributions, see the status column";
    std::cerr << "\nfiles: " << r.outDir << "/predictions.csv, " << r.outDir << "/contributions.csv"
              << (r.files.pictures ? ", " + r.outDir + "/molecules/" : std::string()) << '\n';
    return 0;
  } catch (const Fatal& e) {
    std::cerr << e.message();
    return 1;
  }
}
