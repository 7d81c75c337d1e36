// tarnelCV: cross-validated experiments with tarnelTrain on one machine or a cluster.

#include <cstring>
#include <iostream>
#include <new>

#include "Commands.h"
#include "Error.h"
#include "General.h"
#include "RunMain.h"
#include "OutputCheck.h"
#ifdef TARNEL_HAVE_EXPLAIN
#include "CvReportPage.h"
#endif

using namespace tarnel;

namespace {

// Printed verbatim, to standard output for help and to standard error for misuse. The defaults
// named here are repeated by hand from the commands' own option calls, such as 10 folds and share
// 0.1 in splitCommand, so a change there has to be made here too.
const char* kUsage = R"(USAGE: tarnelCV COMMAND [options]

Every command takes -t T (the test identifier; the experiment lives in
test/T) and -C DIR (the experiment directory, the trainer's working directory
holding data/ and test/; default .).

  split  -d NAME -t T [-k FOLDS] [--seed S] [--validation SHARE] [-M MODELS]
         [--options FILE] [--seed-base B]
         Writes test/T/foldF/{train,validation,test} for F = 0..FOLDS-1 from
         data/NAME, the model directories test/T/foldF/modelM, and one
         test/T/fold0/modelM/myOptions per model. Fold F tests chunk F of a
         permutation seeded by S; a share SHARE of the rest (at least 2
         molecules) validates; the rest trains. Model M gets seed B + M; the
         other options come from FILE, or the defaults. Defaults: FOLDS 10,
         S 1, SHARE 0.1, MODELS 5, B the seed of FILE, or 1.
  run    -t T [-j N] [--force] [--train-exe PATH]
         Runs tarnelTrain -d NAME -t T -f F -m M -tsval for every fold and
         model, N at once (default: all cores), output in each model
         directory's tarnelTrain.log. Skips runs whose flag file exists unless
         --force. Status 1 if any run failed.
  slurm  -t T [--submit] [--wait] [--force] [--train-exe PATH]
         [--partition P] [--time LIMIT] [--max-running N]
         Writes test/T/slurm.sh, a SLURM array job with one task per fold and
         model; --submit hands it to sbatch (--wait: until it has finished).
  report -t T [--out DIR] [--label TEXT] [--no-plots] [--html]
         Reads every model's logTP and writes per-fold and pooled RMSE, AAE
         and r2 for each model and for the mean over models, how well the
         spread over models tells the error, predictions.csv (with each
         molecule's label and SMILES), metrics.csv, and with gnuplot
         parity.png and learning_curves.png, into DIR (default
         test/T/report). TEXT names the measured quantity on the plots'
         axes. --html also writes report.html: one self-contained page with
         the tables, the plots and the 20 worst-predicted test molecules
         drawn with their atoms coloured by contribution.
  search -t T --space FILE [--name NAME] [--options FILE] [--outer LIST]
         [--inner-folds K] [--inner-runs R] [--seeds S] [-j N] [--no-run]
         [--train-exe PATH] [--slurm [--submit] [--wait] [--partition P]
         [--time LIMIT] [--max-running N]]
         Trains every candidate of the space in FILE (options on top of the
         defaults or FILE of --options) on inner folds: the development
         molecules (training + validation) of each outer fold in LIST
         (default all) are split into K folds (default 5), of which the first
         R (default 1) are trained, S seeds each (default 1). Candidates are
         ranked by the pooled RMSE of these inner test molecules; the outer
         test folds are never used. The search lives in test/T.NAME (NAME
         default search); the same command resumes it. Prints the table and
         writes table.txt, results.csv and best.options there.
)";

}  // namespace

// Picks the subcommand from the first argument and turns every exception type listed below into a
// message on standard error and status 1. Otherwise the subcommand's own status becomes the exit
// status.
int main(int argc, char** argv) {
  // The count is tested first because argv[1] is null when no argument was given.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    if (argc < 2) {
      // A missing command is misuse and gives status 1, while asking for help is a success and
      // gives 0.
      std::cerr << kUsage;
      return 1;
    }
    std::cout << kUsage;
    // Help is printed outside the large try block further down, so a failed output check needs its
    // own handler here.
    try {
      checkStandardOutput();
    } catch (const Fatal& error) {
      std::cerr << error.message();
      return 1;
    }
    return 0;
  }
  // Declared before the try block so that the handlers can name the command in their messages.
  const std::string command = argv[1];
#ifdef TARNEL_HAVE_EXPLAIN
  // Has to happen before the dispatch, so that the report command finds the extras installed.
  // Builds without the macro leave them out.
  installReportExtras(chemistryReportExtras());
#endif
  try {
    int status = 1;
    if (command == "split") {
      // Shifting by one makes the command's name the subcommand's argv[0]: "tarnelCV split -k 5"
      // arrives as 3 words, "split", "-k" and "5". searchCommand builds the same shape when it
      // calls run or slurm itself.
      status = splitCommand(argc - 1, argv + 1);
    } else if (command == "run") {
      status = runCommand(argc - 1, argv + 1);
    } else if (command == "slurm") {
      status = slurmCommand(argc - 1, argv + 1);
    } else if (command == "report") {
      status = reportCommand(argc - 1, argv + 1);
    } else if (command == "search") {
      status = searchCommand(argc - 1, argv + 1);
    } else {
      // Returns directly, without the output check, since nothing has gone to standard output.
      std::cerr << "tarnelCV: unknown command '" << command << "'\n" << kUsage;
      return 1;
    }
    // The report's table and the paths written go to standard output.
    checkStandardOutput();
    // Reached only if the output check did not throw, so a command whose output was lost does not
    // end with its own status 0.
    return status;
  } catch (const tarnel::Error& error) {
    std::cerr << "tarnelCV " << command << ": " << error.what() << '\n';
    return 1;
  } catch (const Fatal& error) {
    // The core's messages name themselves and carry their line ends.
    std::cerr << error.message();
    return 1;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler has to stand before the general
    // one or it would never be chosen.
    std::cerr << "tarnelCV " << command << ": " << kOutOfMemoryMessage;
    return 1;
  } catch (const std::exception& error) {
    // Catches the remaining standard exceptions, for example the filesystem_error that fs::exists
    // throws in splitCommand when a path cannot be examined.
    std::cerr << "tarnelCV " << command << ": " << error.what() << '\n';
    return 1;
  }
}
