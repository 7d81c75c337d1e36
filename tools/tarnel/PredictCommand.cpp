// tarnel predict: a model directory's predictions for a file of new molecules.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "AvailableCores.h"
#include "TarnelCommands.h"
#include "General.h"
#include "IntervalCalibration.h"
#include "ModelManifest.h"
#include "PredictFile.h"
#include "ProgressLine.h"
#include "SameFile.h"
#include "SlurmPredict.h"
#include "TrainingInput.h"
#include "ThreadPool.h"

namespace tarnel {


namespace {

const char* const kHelp =
    "usage: tarnel predict MODEL INPUT -o OUT.csv [options]\n"
    "\n"
    "Predicts every molecule of INPUT with the model directory MODEL. INPUT is a CSV\n"
    "of SMILES, an SD file, a SMILES file (.smi: one SMILES and an optional name per\n"
    "line) or a data set file (.dat). Molecules are converted as the model's manifest\n"
    "says. OUT.csv holds every input column, then `prediction` (the mean over the\n"
    "seed models), `spread` (the sample standard deviation over the seed models) and\n"
    "`status` (ok, or why the row has no prediction). A bad row never stops the others.\n"
    "A model trained by this program also gives `lower` and `upper`: an interval\n"
    "calibrated on its validation molecules that holds the measured value for the\n"
    "coverage's share of new molecules like its own, and `similarity`,\n"
    "`descriptor_distance` and `domain` (in or out): whether the molecule looks like\n"
    "the training molecules (docs/intervals.md).\n"
    "A model of several targets writes prediction_<target>, spread_<target> (and\n"
    "lower_<target>, upper_<target>) for each target in turn, then status. For a\n"
    "classification model the prediction is the probability of class 1 (the mean\n"
    "over the seed models) and the spread its standard deviation; it has no interval.\n"
    "\n"
    "  -o, --output FILE    the CSV to write; - for standard output (nothing else goes there)\n"
    "  --smiles-col NAME    CSV column of the SMILES (default: the model's)\n"
    "  --logp-col NAME      CSV column of logP (only for models trained with one)\n"
    "  --format F           csv, sdf, smiles or dataset (default: from the name)\n"
    "  --delimiter C        CSV field separator (default ',', 'tab' for a tab)\n"
    "  -j, --jobs N         threads (default: the cores)\n"
    "  --chunk N            molecules read, predicted and written at once (default 2048)\n"
    "  --per-seed           also one column per seed model (model0, model1, ...;\n"
    "                       model0_<target>, ... with several targets)\n"
    "  --coverage C         the share of molecules the intervals should hold (default 0.9)\n"
    "  --explicit-h, --aromatic, --standardize STEPS\n"
    "                       accepted only when they say what the manifest says:\n"
    "                       molecules are always converted as the model's were\n"
    "\n"
    "On a SLURM cluster (docs/sharding.md): OUT.csv.shards/ gets the plan, one part\n"
    "per shard and the job scripts; a rerun redoes only the shards not done, and\n"
    "joins the parts into OUT.csv, equal to a run on one machine, once all are.\n"
    "  --slurm              predict as a SLURM array job over shards of INPUT\n"
    "  --shards N           the number of shards (array tasks)\n"
    "  --shard-by B         bytes (shards of about equal size, default) or records\n"
    "  --submit             submit the job (and a job that joins the parts after it)\n"
    "  --wait               with --submit: wait for the tasks, then join the parts here\n"
    "  --partition P, --time T, --max-running N\n"
    "                       the job's partition, time limit, tasks running at once\n"
    "  -j N                 with --slurm: the CPUs of each task (default 1)\n";

// A conversion flag that differs from the model's would give other numbers.
void refuseConflicts(const CliArgs& args, const Manifest& m, const std::string& modelDir) {
  const RecordSettings& r = m.conversion.record;
  // Does not return, since args.fail throws; the first conflict found is the one reported.
  const auto refuse = [&](const std::string& flag, const std::string& model) {
    args.fail(flag + " conflicts with the model: " + model + " (" + modelDir +
              "/manifest); molecules are converted as the model's were, so leave it out");
  };
  // A flag can only ask for a conversion, not rule it out. So a conflict needs the flag to be
  // given and the model to lack it; leaving the flag out is accepted for either kind of model.
  if (args.has("explicit-h") && !r.explicitH) refuse("--explicit-h", "its molecules were converted without explicit hydrogens");
  if (args.has("aromatic") && !r.aromatic) refuse("--aromatic", "its molecules were converted with Kekule bonds");
  // The parsed steps are compared, not the text, so another spelling of the same steps passes.
  // Text that cannot be parsed is refused in the same way as steps that differ.
  if (args.has("standardize")) {
    StandardizeSteps steps;
    if (!parseStandardize(args.text("standardize"), steps) || !(steps == r.standardize))
      refuse("--standardize " + args.text("standardize"),
             "its molecules were standardised as \"" + standardizeText(r.standardize) + "\"");
  }
}

// An output that is the input or one of the model's files would destroy it.
void refuseInputAsOutput(const CliArgs& args, const PredictFileRequest& request, const Manifest& manifest) {
  std::error_code error;
  if (std::filesystem::equivalent(request.input, request.output, error))
    args.fail("the output " + request.output + " is the input file; it would be overwritten");
  // The model's files are inputs too.
  std::vector<std::string> modelFiles = {kManifestName};
  for (const auto& file : manifest.files) modelFiles.push_back(file.first);
  for (const std::string& file : modelFiles)
    if (sameFile(request.output, request.modelDir + "/" + file))
      args.fail("the output " + request.output + " is the model's file " + file + "; it would be overwritten");
}

}  // namespace

int predictCommand(int argc, char** argv) {
  const CliArgs args("predict", argc, argv,
                     {{"output", 'o', true}, {"smiles-col", 0, true}, {"logp-col", 0, true}, {"format", 0, true},
                      {"delimiter", 0, true}, {"jobs", 'j', true}, {"per-seed", 0, false}, {"chunk", 0, true}, {"coverage", 0, true},
                      {"explicit-h", 0, false}, {"aromatic", 0, false}, {"standardize", 0, true},
                      {"slurm", 0, false}, {"shards", 0, true}, {"shard-by", 0, true}, {"submit", 0, false},
                      {"wait", 0, false}, {"join", 0, false}, {"partition", 0, true}, {"time", 0, true},
                      {"max-running", 0, true}, {"shard-task", 0, true}},
                     2);
  if (args.help()) {
    std::cout << kHelp;
    return 0;
  }
  if (args.positional().size() < 2) args.fail("expected a model directory and an input file");
  if (!args.has("output")) args.fail("no output file (-o OUT.csv)");
  PredictFileRequest request;
  request.modelDir = args.positional()[0];
  request.input = args.positional()[1];
  request.output = args.text("output");
  const Manifest manifest = loadManifest(request.modelDir);
  refuseConflicts(args, manifest, request.modelDir);
  if (!writesStandardOutput(request)) refuseInputAsOutput(args, request, manifest);
  request.format = args.text("format");
  const std::string format = request.format.empty() ? formatOfPath(request.input) : request.format;
  for (const char* csvOnly : {"smiles-col", "delimiter"})
    if (args.has(csvOnly) && format != "csv")
      args.fail(std::string("--") + csvOnly + " is for CSV input; " + request.input + " is read as " + format);
  request.smilesColumn = args.text("smiles-col");
  request.logPColumn = args.text("logp-col");
  const std::string delimiter = args.text("delimiter");
  if (delimiter == "tab" || delimiter == "\\t")
    request.delimiter = '\t';
  else if (delimiter.size() == 1 && delimiter != "\"")
    request.delimiter = delimiter[0];
  else if (!delimiter.empty())
    args.fail("the delimiter must be one character");
  request.threads = static_cast<int>(args.integer("jobs", tarnel::availableCores(), 1, 4096));
  request.chunk = static_cast<int>(args.integer("chunk", 2048, 1, 1 << 20));
  request.perSeed = args.has("per-seed");
  if (args.has("coverage")) {
    request.coverage = args.real("coverage", kDefaultCoverage);
    const std::string problem = coverageProblem(request.coverage, "--coverage");
    if (!problem.empty()) args.fail(problem);
    if (!manifestHasIntervals(manifest))
      args.fail("--coverage: the model " + request.modelDir +
                (manifest.classification() ? " is a classification model, whose predictions are probabilities: it has no intervals"
                                           : " has no intervals (it was trained before they were calibrated)"));
  }
  if (wantsShards(args)) {
    if (writesStandardOutput(request))
      args.fail("-o -: a sharded run joins its parts into a file beside their directory; name the output file");
    return slurmPredict(args, request);
  }

  tarnel::ProgressLine progress;
  const PredictFileSummary s = predictFile(request, [&progress](long rows, double share) {
    progress.show(static_cast<double>(rows), 0, "molecules", share);
  });
  progress.finish();
  for (const std::string& note : s.notes) std::cerr << "tarnel predict: lower and upper are empty: " << note << '\n';
  const long missing = s.rows - s.predicted;
  std::cerr << "tarnel predict: predicted " << s.predicted << " of " << s.rows << " molecules";
  if (missing > 0)
    std::cerr << "; " << missing << (missing == 1 ? " has" : " have") << " no prediction, see the status column";
  std::cerr << " (" << outputName(request) << ", " << tarnel::durationText(progress.elapsed()) << ")\n";
  return 0;
}

}  // namespace tarnel
