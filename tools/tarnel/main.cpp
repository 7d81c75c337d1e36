// tarnel: from a table of molecules to a trained model directory, predictions
// for new molecules and cross-validated errors.

#include <cstring>
#include <iostream>
#include <new>

#include "TarnelCommands.h"
#include "Error.h"
#include "General.h"
#include "RunMain.h"
#include "OutputCheck.h"
#include "Version.h"
#ifdef TARNEL_HAVE_EXPLAIN
#include "CvReportPage.h"
#include "ReportExtras.h"
#endif

using namespace tarnel;

namespace {

// Goes to standard output when help is asked for, but to standard error when the command is
// missing or unknown, so that it does not mix with results.
const char* const kUsage = R"(usage: tarnel COMMAND [options]

  train     DATA -o MODEL     train seed models on a CSV, SD or data set file into one model directory
  predict   MODEL INPUT -o OUT.csv
                              predict new molecules (CSV, SD, SMILES or data set file)
  cv        DATA -o DIR       k-fold cross-validation of the same training, with a report
  convert   INPUT -o OUT.dat  convert a CSV or SD file into a data set file
  explain   MODEL INPUT -o DIR
                              per-atom contributions to the predictions, as CSV files and pictures

`tarnel COMMAND --help` describes each command; `tarnel --version` prints the version.
)";

}  // namespace

// Picks the command from the first argument and turns its outcome into the exit status; the
// exceptions caught here all end in status 1 with a message on standard error.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return 1;
  }
  const std::string command = argv[1];
#ifdef TARNEL_HAVE_EXPLAIN
  // Done before the dispatch, so the extras are in place whichever command runs.
  installReportExtras(chemistryReportExtras());
#endif
  try {
    int status = 1;
    if (command == "--help" || command == "-h" || command == "help") {
      std::cout << kUsage;
      status = 0;
    } else if (command == "--version") {
      std::cout << "tarnel " << kTarnelVersion << '\n';
      status = 0;
    } else if (command == "train") {
      // Dropping one argument makes the command's own name its argv[0], as an argument parser
      // expects.
      status = trainCommand(argc - 1, argv + 1);
    } else if (command == "predict") {
      status = predictCommand(argc - 1, argv + 1);
    } else if (command == "cv") {
      status = cvCommand(argc - 1, argv + 1);
    } else if (command == "convert") {
      status = convertCommand(argc - 1, argv + 1);
    } else if (command == "explain") {
      status = explainCommand(argc - 1, argv + 1);
    } else {
      std::cerr << "tarnel: unknown command '" << command << "'\n" << kUsage;
      // Returns past the output check, since nothing was written to standard output.
      return 1;
    }
    // Help, the version and cv's report table are results: they must arrive.
    checkStandardOutput();
    return status;
  } catch (const Fatal& e) {
    // Pushes out buffered results first, so that they appear before the error text.
    std::cout.flush();
    std::string message = e.message();
    // Messages of the core and the converter are their own; ours name the command.
    if (message.compare(0, 7, "tarnel ") != 0) message = "tarnel " + command + ": " + message;
    std::cerr << message;
    // Some messages end in a newline already, for instance those with usage text, so one is added
    // only when missing.
    if (!message.empty() && message.back() != '\n') std::cerr << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    // This handler must precede the one for std::exception, which is a base of bad_alloc and would
    // catch it first.
    std::cerr << "tarnel " << command << ": " << kOutOfMemoryMessage;
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "tarnel " << command << ": " << e.what() << '\n';
    return 1;
  }
}
