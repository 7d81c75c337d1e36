// tarnelCV search: a hyper-parameter search judged by nested cross-validation.
//
// The search is itself an experiment, test/T.NAME: its folds are inner folds of
// the outer folds' development molecules and its models are candidate x seed,
// so `run` and `slurm` train it unchanged and skip what has finished, which is
// what makes a killed search resumable.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Args.h"
#include "Commands.h"
#include "Error.h"
#include "Experiment.h"
#include "ListFile.h"
#include "ModelOptions.h"
#include "NumberText.h"
#include "ProgressLine.h"
#include "SearchPlan.h"
#include "SearchSpace.h"
#include "SearchTable.h"
#include "AtomicWrite.h"

using namespace tarnel;

namespace fs = std::filesystem;

namespace {

// Returns the file's content unchanged, which lets searchCommand compare a stored request with a
// new one as plain strings. An empty file gives an empty string; only a file that cannot be opened
// throws here.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw tarnel::Error("cannot open " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}


// Creates missing parents too and accepts a directory that already exists, so callers need not
// test first.
void makeDirectory(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) throw tarnel::Error("cannot create directory " + path + ": " + ec.message());
}

// Lays the candidate's settings over a copy of base, in the candidate's order. The check waits
// until all of them are set, so a combination is judged as a whole and not half applied. source
// only serves to say in an error where the settings came from.
tarnel::ModelOptions candidateOptions(const tarnel::ModelOptions& base, const Candidate& candidate, const std::string& source) {
  tarnel::ModelOptions options = base;
  for (const auto& kv : candidate) setModelOption(options, kv.first, kv.second, source);
  checkModelOptions(options, source);
  return options;
}

// One line per candidate, numbered as in the ranking and in best.options messages: candidate 2
// with the pairs (a, 1) and (b, 5) becomes "c2 a 1 b 5".
std::string candidatesText(const std::vector<Candidate>& candidates) {
  std::string text;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    text += "c" + std::to_string(c);
    for (const auto& kv : candidates[c]) text += " " + kv.first + " " + kv.second;
    text += "\n";
  }
  return text;
}

// Everything that decides the search's runs; a resumed search must match it.
std::string requestText(const Experiment& outer, const std::string& spaceText, const SearchSettings& s,
                        const tarnel::ModelOptions& base) {
  // The space goes in as its raw text, so even a changed blank in that file counts as another
  // search. Jobs, trainer path and SLURM options are left out on purpose of the comparison: they
  // may differ between the first command and a resuming one.
  std::ostringstream out;
  out << "outer experiment " << outer.testDir() << " (data " << outer.data << ", " << outer.folds
      << " folds, split seed " << outer.seed << ")\nouter folds";
  for (const int f : s.outerFolds) out << ' ' << f;
  out << "\ninner folds " << s.innerFolds << ", of which trained " << s.innerRuns << "\nseeds " << s.seeds
      << "\nbase options:\n"
      << modelOptionsText(base) << "space:\n"
      << spaceText;
  return out.str();
}

// Writes the search experiment into a scratch directory and renames it into
// place, so a search killed while it is being laid out leaves nothing half made.
void layOutSearch(const Experiment& outer, Experiment search, const SearchSettings& s,
                  const std::vector<Candidate>& candidates, const tarnel::ModelOptions& base, const std::string& request) {
  // Both names share a parent directory, which keeps the final rename within one file system and
  // therefore a single step.
  const std::string final = search.at(search.testDir());
  const std::string scratch = final + ".partial";
  std::error_code ec;
  // Clears what an earlier killed layout left behind; a scratch directory that does not exist is
  // no error.
  fs::remove_all(scratch, ec);
  if (ec) throw tarnel::Error("cannot remove " + scratch + ": " + ec.message());
  const std::vector<InnerFold> plan = planInnerFolds(outer, s);
  search.dir = outer.dir;
  // search is this function's own copy, so the suffix sends every path below into the scratch
  // directory while the caller's search keeps the final name.
  search.test += ".partial";
  std::string origins;
  for (std::size_t f = 0; f < plan.size(); ++f) {
    const int fold = static_cast<int>(f);
    // The model directories come first because creating them also creates the fold directory that
    // the three lists are written into.
    for (int m = 0; m < search.models; ++m) makeDirectory(search.at(search.modelDir(fold, m)));
    writeListFile(search.at(search.foldDir(fold) + "/train"), plan[f].lists.train);
    writeListFile(search.at(search.foldDir(fold) + "/validation"), plan[f].lists.validation);
    writeListFile(search.at(search.foldDir(fold) + "/test"), plan[f].lists.test);
    // Records which outer and inner fold each consecutively numbered search fold stands for, since
    // the fold number alone does not tell.
    origins += "fold" + std::to_string(f) + " outer fold " + std::to_string(plan[f].outer) + " inner fold " +
               std::to_string(plan[f].inner) + "\n";
  }
  for (std::size_t c = 0; c < candidates.size(); ++c)
    for (int k = 0; k < s.seeds; ++k) {
      tarnel::ModelOptions model = candidateOptions(base, candidates[c], "candidate c" + std::to_string(c));
      // Seed k is the same for every candidate, so candidates are compared on equal seeds and
      // differ only in their options.
      model.seed = base.seed + k;
      model.folds = search.folds;
      // The seeds of one candidate are neighbours: with 3 seeds, candidate 2 owns models 6, 7 and
      // 8, and its seed 1 is model 7. Scoring gets the same two counts, so this numbering must not
      // change on one side alone.
      const int m = static_cast<int>(c) * s.seeds + k;
      // Options are written once per model, under fold 0, and not repeated in the other folds.
      tarnel::writeFileAtomically(search.at(search.modelDir(0, m) + "/myOptions"), modelOptionsText(model));
    }
  tarnel::writeFileAtomically(search.at(search.testDir() + "/candidates"), candidatesText(candidates));
  tarnel::writeFileAtomically(search.at(search.testDir() + "/origins"), origins);
  // Has to be in place before the rename, because a resuming command reads it from the final
  // directory and fails without it.
  tarnel::writeFileAtomically(search.at(search.testDir() + "/request"), request);
  writeExperiment(search);
  // Must stay the last step: searchCommand takes the mere existence of the final directory as
  // proof of a complete layout.
  fs::rename(scratch, final, ec);
  if (ec) throw tarnel::Error("cannot rename " + scratch + " to " + final + ": " + ec.message());
}

// Runs a subcommand of this program with the given words as its argv.
int callCommand(int (*command)(int, char**), std::vector<std::string> words) {
  // The pointers refer to the strings in words, a private copy that is no longer resized and lives
  // until the command returns. The closing null follows the argv convention and is not counted in
  // argc. words[0] has to be the subcommand's name, as it is when main dispatches.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  return command(static_cast<int>(words.size()), argv.data());
}

}  // namespace

// Checks all settings before touching the disk, then lays out a new search or resumes a matching
// one, trains through the run or slurm subcommand and ranks whatever has finished. A failed
// training status does not stop the ranking; it is returned at the end.
int searchCommand(int argc, char** argv) {
  const Args args(argc, argv,
                  {{"dir", 'C', true}, {"test", 't', true}, {"space", 0, true}, {"name", 0, true},
                   {"options", 'o', true}, {"outer", 0, true}, {"inner-folds", 0, true},
                   {"inner-runs", 0, true}, {"seeds", 0, true}, {"jobs", 'j', true}, {"train-exe", 0, true},
                   {"no-run", 0, false}, {"slurm", 0, false}, {"submit", 0, false}, {"wait", 0, false},
                   {"partition", 0, true}, {"time", 0, true}, {"max-running", 0, true}});
  std::error_code ec;
  std::string dir = fs::absolute(args.text("dir", "."), ec).lexically_normal().string();
  if (ec) throw tarnel::Error("cannot resolve the experiment directory: " + ec.message());
  // Normalising "/work/." gives "/work/", so the slash is dropped; the root directory "/" keeps
  // its only character.
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const Experiment outer = readExperiment(dir, args.text("test", ""));
  if (!args.has("space")) throw tarnel::Error("the search space (--space FILE) is missing");
  const std::string spacePath = args.text("space", "");
  const std::string spaceText = readText(spacePath);
  const SearchSpace space = parseSearchSpace(spaceText, spacePath);

  SearchSettings settings;
  settings.outerFolds = parseFoldList(args.text("outer", "all"), outer.folds);
  settings.innerFolds = static_cast<int>(args.integer("inner-folds", 5, 2, 1000));
  // The number of inner folds is the upper bound here, so it has to be read first.
  settings.innerRuns = static_cast<int>(args.integer("inner-runs", 1, 1, settings.innerFolds));
  settings.seeds = static_cast<int>(args.integer("seeds", 1, 1, 1000));
  tarnel::ModelOptions base;
  // readModelOptions tells whether the file named a seed; if it did not, the seed of default
  // options is used.
  if (args.has("options") && !readModelOptions(args.text("options", ""), base)) base.seed = tarnel::ModelOptions().seed;
  // The sum is formed in 64 bits. A base seed of 2147483647 passes with one seed and is refused
  // with two.
  if (static_cast<long long>(base.seed) + settings.seeds - 1 > 2147483647LL)
    throw tarnel::Error("the model seeds would overflow");

  // A resumed search draws its candidates again instead of reading them back, so the same space
  // text must give the same candidates in the same order, or finished models would be credited to
  // the wrong settings.
  const std::vector<Candidate> candidates = drawCandidates(space);
  // A trial run whose results are dropped: a bad candidate is reported with the space file's name
  // before any directory exists.
  for (std::size_t c = 0; c < candidates.size(); ++c)
    candidateOptions(base, candidates[c], spacePath + ": candidate c" + std::to_string(c));
  // Also keeps the model count computed below well inside an int.
  if (candidates.size() * static_cast<std::size_t>(settings.seeds) > 100000)
    throw tarnel::Error(spacePath + ": more than 100000 models (candidates x seeds)");

  Experiment search;
  search.dir = outer.dir;
  search.test = outer.test + "." + args.text("name", "search");
  checkTestIdentifier(search.test);
  search.data = outer.data;
  // With 3 outer folds, 2 inner runs, 4 candidates and 2 seeds, the search has 6 folds and 8
  // models, so 48 runs.
  search.folds = static_cast<int>(settings.outerFolds.size()) * settings.innerRuns;
  search.models = static_cast<int>(candidates.size()) * settings.seeds;
  search.molecules = outer.molecules;
  search.seed = outer.seed;
  search.validationShare = outer.validationShare;

  const std::string request = requestText(outer, spaceText, settings, base);
  const std::string searchDir = search.at(search.testDir());
  if (fs::exists(searchDir)) {
    if (readText(searchDir + "/request") != request)
      throw tarnel::Error(searchDir + " holds a search with other settings or another space (see its file 'request'); "
                    "repeat that search's command to resume it, or give --name for a new search");
    std::cerr << "tarnelCV search: resuming " << searchDir << '\n';
  } else {
    layOutSearch(outer, search, settings, candidates, base, request);
  }
  std::cerr << "tarnelCV search: " << candidates.size() << " candidates x " << settings.seeds << " seeds on "
            << settings.outerFolds.size() << " outer folds x " << settings.innerRuns << " of "
            << settings.innerFolds << " inner folds of " << outer.testDir() << ": " << search.folds * search.models
            << " runs\n";

  const auto start = std::chrono::steady_clock::now();
  // Stays 0 with --no-run, which only lays out the search and scores what is already there.
  int status = 0;
  if (!args.has("no-run")) {
    // The subcommand's name is put in front later, once it is known which one runs. Each
    // subcommand parses its own options, so only those it accepts may be forwarded.
    std::vector<std::string> words = {"-C", dir, "-t", search.test};
    if (args.has("train-exe")) words.insert(words.end(), {"--train-exe", args.text("train-exe", "")});
    if (args.has("slurm")) {
      for (const char* flag : {"submit", "wait"})
        if (args.has(flag)) words.push_back(std::string("--") + flag);
      for (const char* option : {"partition", "time", "max-running"})
        if (args.has(option)) words.insert(words.end(), {std::string("--") + option, args.text(option, "")});
      words.insert(words.begin(), "slurm");
      // Without --wait this returns before the array job is done, and the table below shows only
      // the runs finished so far.
      status = callCommand(slurmCommand, words);
    } else {
      if (args.has("jobs")) words.insert(words.end(), {"-j", args.text("jobs", "")});
      words.insert(words.begin(), "run");
      status = callCommand(runCommand, words);
    }
  }

  const std::vector<CandidateScore> ranking = ranked(scoreCandidates(search, static_cast<int>(candidates.size()),
                                                                     settings.seeds));
  const std::string table = searchTable(candidates, ranking, settings.seeds);
  std::cout << table;
  tarnel::writeFileAtomically(searchDir + "/table.txt", table);
  tarnel::writeFileAtomically(searchDir + "/results.csv", searchCsv(candidates, ranking));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Only the front of the ranking is looked at; if it has not finished, no best.options is
  // written.
  if (!ranking.empty() && ranking.front().finished()) {
    const CandidateScore& best = ranking.front();
    // Rebuilt from base, so the file carries the base seed and not the seed of one particular run.
    tarnel::ModelOptions options = candidateOptions(base, candidates[static_cast<std::size_t>(best.index)], "best");
    tarnel::writeFileAtomically(searchDir + "/best.options", modelOptionsFileText(options));
    std::cerr << "tarnelCV search: best c" << best.index << " (RMSE " << fixedText(best.rmse, 4) << "), options in "
              << searchDir << "/best.options";
  } else {
    std::cerr << "tarnelCV search: no candidate has finished yet";
  }
  std::cerr << "; table in " << searchDir << "/table.txt; " << tarnel::durationText(seconds) << '\n';
  return status;
}
