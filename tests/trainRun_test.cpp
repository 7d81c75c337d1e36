/*
 * Runs the built training program as a separate process and judges it by exit status, standard
 * output and standard error. Each run works in its own scratch directory, filled with a copy of a
 * small fixture or with files written by the test, so damage done for one case cannot reach
 * another. The failure table covers the command line, options, data set and index lists; the last
 * test covers which lists each mode needs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testSupport.h"

namespace fs = std::filesystem;
using testSupport::runIn;
using testSupport::writeText;

namespace {

// A working directory holding a copy of the tiny fixture (data/tiny.dat, test/fx/...).
struct TinyRun {
  // Owns the directory, so the copied files disappear with the TinyRun. It is constructed before
  // the constructor body runs, which is why the copies below can use its path.
  testSupport::ScratchDir dir;
  TinyRun() {
    fs::copy(testSupport::fixture("tiny/data"), dir.path() / "data", fs::copy_options::recursive);
    fs::copy(testSupport::fixture("tiny/test"), dir.path() / "test", fs::copy_options::recursive);
  }
  fs::path fold() const { return dir.path() / "test/fx/fold0"; }
  // The program is started inside the scratch directory because it finds its files by relative
  // paths such as ./data/tiny.dat.
  testSupport::RunResult run(const std::string& args) const { return runIn(dir.path(), TARNEL_TRAIN_EXE, args); }
};

const std::string kArgs = "-d tiny.dat -t fx -f 0 -m 0";

}  // namespace

// The data set has 1128 molecules, so the train list includes 1127, the last valid index. No test
// list is written, since -vl does not need one.
TEST(trainRun, ExampleDataLoadsAndStopsCleanly) {
  testSupport::ScratchDir dir;
  fs::create_directories(dir.path() / "data");
  fs::copy(testSupport::sourceFile("data/esol.dat"), dir.path() / "data/esol.dat");
  writeText(dir.path() / "test/demo/fold0/model0/myOptions",
            testSupport::readText(testSupport::fixture("tiny/test/fx/fold0/model0/myOptions")));
  writeText(dir.path() / "test/demo/fold0/train", "3\n0 1 1127\n");
  writeText(dir.path() / "test/demo/fold0/validation", "2\n5 6\n");
  const auto r = runIn(dir.path(), TARNEL_TRAIN_EXE, "-d esol.dat -t demo -f 0 -m 0 -vl");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string rule = std::string(55, '/') + "\n";
  // A match at position 0 means the output begins with the options echo.
  EXPECT_EQ(r.out.rfind(rule + "OPTIONS\nclasses 1\n", 0), 0u);
  EXPECT_NE(r.out.find("properties 1\n" + rule + "quorin: number of molecules in dataset = 1128\nLOADING MOLECULES...\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("loading molecule 1127\n...DONE\nCPU_time_usage = "), std::string::npos);
}

TEST(trainRun, FailuresGiveTheirMessageAndStatusOne) {
  struct Case {
    const char* name;
    // A plain function pointer suffices because the lambdas capture nothing; all they need comes
    // through the TinyRun argument.
    void (*prepare)(const TinyRun&);
    std::string args;
    std::string message;
  };
  // Each row breaks one thing in a working setup. The tiny data set has 6 molecules, so index 6 is
  // the first one outside. In the "network size 0" row properties 2 is invalid too, but the
  // message names the network size because that is checked first. The last row trains on a single
  // molecule, so the smallest and largest logP are equal and the range used for scaling is 0.
  const Case cases[] = {
      {"usage", [](const TinyRun&) {}, "-d tiny.dat -t fx -f 0",
       "USAGE: ./tarnelTrain -d dataset -t testID -f fold -m model -vl -tsval -restart epoch\n"},
      {"no options", [](const TinyRun&) {}, "-d tiny.dat -t fx -f 0 -m 1 -vl", "CANNOT OPEN myOptions FILE\n"},
      {"no data set", [](const TinyRun&) {}, "-d none.dat -t fx -f 0 -m 0 -vl", "CANNOT OPEN DATASET none.dat\n"},
      {"no train list", [](const TinyRun& t) { fs::remove(t.fold() / "train"); }, kArgs + " -vl",
       "CANNOT OPEN train FILE\n"},
      {"no validation list", [](const TinyRun& t) { fs::remove(t.fold() / "validation"); }, kArgs + " -vl",
       "CANNOT OPEN validation FILE\n"},
      {"no validation list, test mode", [](const TinyRun& t) { fs::remove(t.fold() / "validation"); },
       kArgs + " -tsval", "CANNOT OPEN validation FILE\n"},
      {"network size 0", [](const TinyRun& t) { writeText(t.fold() / "model0/myOptions", "classes 1 properties 2"); },
       kArgs + " -vl", "INVALID OPTION ONN_OUTPUTS_NUMBER = 0 (expected 1 to 1024)\n"},
      {"classes 0", [](const TinyRun& t) { writeText(t.fold() / "model0/myOptions", "seed 3"); }, kArgs + " -vl",
       "Classes = 0 program will quit\n"},
      {"index outside the data set", [](const TinyRun& t) { writeText(t.fold() / "train", "2 0 6\n"); },
       kArgs + " -vl", "LIST FILE test/fx/fold0/train: entry 2 of 2 is 6, outside the data set's molecules 0 to 5\n"},
      {"short validation list", [](const TinyRun& t) { writeText(t.fold() / "validation", "3 0 1\n"); },
       kArgs + " -vl",
       "LIST FILE test/fx/fold0/validation: entry 3 of 3: expected a molecule index, found the end of the file\n"},
      {"truncated data set",
       [](const TinyRun& t) {
         // Cutting just before the first end mark leaves molecule 0 with its atoms and bonds but
         // no terminator, so the reader meets the end of the file there.
         const std::string text = testSupport::readText((t.dir.path() / "data/tiny.dat").string());
         writeText(t.dir.path() / "data/tiny.dat", text.substr(0, text.find("M  END")));
       },
       kArgs + " -vl", "./data/tiny.dat: molecule 0: expected a property line or M END, found the end of the file\n"},
      {"equal non-zero logP with properties 1",
       [](const TinyRun& t) { writeText(t.fold() / "train", "1 0\n"); },
       kArgs + " -vl",
       "TRAINING SET: every training molecule has logP 3.3; with properties 1 its range is 0 and the scaled values "
       "would not be numbers\n"},
  };
  for (const Case& c : cases) {
    // A new copy for every row, because prepare deletes or rewrites files.
    const TinyRun t;
    c.prepare(t);
    const auto r = t.run(c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    // The whole of standard error is compared, so an extra warning would fail the test as well.
    EXPECT_EQ(r.err, c.message) << c.name;
  }
}

TEST(trainRun, ModesReadTheirLists) {
  {
    const TinyRun t;
    // A missing test list is only reported and the status stays 0, unlike a missing train or
    // validation list, which ends the run with status 1.
    fs::remove(t.fold() / "test");
    const auto r = t.run(kArgs + " -tsval");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "CANNOT OPEN test FILE\n");  // reported, the run goes on
  }
  {
    // -tsval then -vl is the validation mode: no test list is needed.
    const TinyRun t;
    fs::remove(t.fold() / "test");
    const auto r = t.run(kArgs + " -tsval -vl");
    EXPECT_EQ(r.status, 0);
    // Empty standard error shows that the test list was not even tried, since a failed attempt
    // would have been reported as above.
    EXPECT_EQ(r.err, "");
  }
}
