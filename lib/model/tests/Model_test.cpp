// A model directory written before: it loads, predicts its old numbers, is
// read only as its manifest lists; input forms and records the model cannot
// take are refused the same way for every client.
#include "Model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>

#include "NumberText.h"
#include "modelFixture.h"

using namespace tarnel;
using namespace modelFixture;

namespace {

// The order matters: the table of expected numbers in the first test is matched to these strings
// by index.
const std::vector<std::string> kSmiles = {"CCO", "c1ccccc1O", "CC(=O)Nc1ccc(O)cc1", "ClC(Cl)Cl"};

// Turns a model's answers into text, so that two directories can be compared with one EXPECT_EQ. A
// molecule that fails contributes its status in place of the numbers, so it shows up as a
// difference instead of being dropped.
std::vector<std::string> predictionTexts(const std::string& dir) {
  const Model model(dir);
  std::vector<std::string> out;
  for (const MoleculePrediction& p : model.predictSmiles(kSmiles, {}, 2))
    out.push_back(p.ok() ? shortestDecimal(p.prediction) + " " + shortestDecimal(p.spread) : p.status);
  return out;
}

// The first kept weight file of seed model 0.
std::string weightFile(const std::string& dir) {
  // The model is loaded because the manifest knows which epochs were kept: a first kept epoch of 7
  // gives fold0/model0/ONN7, a path relative to dir.
  const Model model(dir);
  return "fold0/model0/ONN" + std::to_string(model.manifest().models[0].keptEpochs[0]);
}

}  // namespace

TEST(Model, DirectoryWrittenEarlierPredictsItsNumbers) {
  // The numbers tarnel predict wrote for these SMILES with this directory when
  // it was made (prediction, spread). The fast path's vectorised tanh may round
  // the last bit otherwise, hence a few units in the last place.
  const double expected[][2] = {{-3.379134608683283, 1.270584509555149},
                                {-3.6134886385301823, 0.7722360316435755},
                                {-3.831461741296587, 0.3392512751485918},
                                {-3.4718935439831933, 1.162801364618993}};
  const Model model(fixtureDir());
  const std::vector<MoleculePrediction> out = model.predictSmiles(kSmiles, {}, 2);
  // ASSERT ends the test on a mismatch, since the loop uses the output's position to index both
  // kSmiles and expected.
  ASSERT_EQ(out.size(), kSmiles.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(out[i].ok()) << out[i].status;
    // Doubles between 2 and 4 lie about 4.4e-16 apart, so 1e-14 leaves room for some 22 steps at a
    // prediction near -3.4.
    EXPECT_NEAR(out[i].prediction, expected[i][0], 1e-14) << kSmiles[i];
    EXPECT_NEAR(out[i].spread, expected[i][1], 1e-14) << kSmiles[i];
  }
}

TEST(Model, FilesAreTheManifestAndWhatItLists) {
  const Model model(fixtureDir());
  std::set<std::string> listed = {"manifest"};
  for (const auto& file : model.manifest().files) listed.insert(file.first);
  std::set<std::string> read;
  for (const auto& file : model.files()) {
    read.insert(file.first);
    EXPECT_EQ(file.second, readText(fixtureDir() + "/" + file.first)) << file.first;
  }
  // Comparing the sets fails both ways: on a listed file that was not read and on a file read
  // without being listed.
  EXPECT_EQ(read, listed);
  EXPECT_EQ(read.count("fold0/model0/logError"), 0u);  // the trainer's logs are no part of the model
}

TEST(Model, ManifestWithCrLfLineEndsReads) {
  Scratch scratch;
  const std::string dir = scratch.model();
  std::string crlf;
  for (char c : readText(dir + "/manifest")) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // writeText and readText open in binary mode, so the line ends reach the disk exactly as built
  // here.
  writeText(dir + "/manifest", crlf);
  EXPECT_EQ(predictionTexts(dir), predictionTexts(fixtureDir()));
}

TEST(Model, OnlyRegularFilesInsideTheDirectoryAreRead) {
  struct Case {
    const char* what;
    // Alters the copied model: dir is that copy, outside is a directory beside it, and weights is
    // a path relative to dir.
    std::function<void(const std::string& dir, const std::string& outside, const std::string& weights)> make;
    const char* error;  // "" = loads
  };
  namespace fs = std::filesystem;
  // The old file has to go first, as mkfifo and create_symlink both fail on a path that exists.
  const auto replace = [](const std::string& path, const std::function<void()>& by) {
    fs::remove(path);
    by();
  };
  const Case cases[] = {
      {"a weight file that is a FIFO",
       [&](const std::string& d, const std::string&, const std::string& w) {
         // Opening a FIFO for reading normally blocks until a writer comes, so a loader that
         // opened it before checking its type would hang here rather than fail. A failed ASSERT
         // returns from the inner lambda alone, which has to return void for that.
         replace(d + "/" + w, [&] { ASSERT_EQ(mkfifo((d + "/" + w).c_str(), 0600), 0); });
       },
       "is not a regular file"},
      {"a manifest that is a FIFO",
       [&](const std::string& d, const std::string&, const std::string&) {
         replace(d + "/manifest", [&] { ASSERT_EQ(mkfifo((d + "/manifest").c_str(), 0600), 0); });
       },
       "is not a regular file"},
      {"a weight file linked to /dev/zero",
       [&](const std::string& d, const std::string&, const std::string& w) {
         // Reading /dev/zero to its end would not finish. The expected message names where the
         // link leads, although the target is no regular file either.
         replace(d + "/" + w, [&] { fs::create_symlink("/dev/zero", d + "/" + w); });
       },
       "leads outside the model directory"},
      {"a weight file linked to the same bytes outside",
       [&](const std::string& d, const std::string& o, const std::string& w) {
         // The copy is made before replace deletes the original. The bytes stay the same, so the
         // refusal has to come from where the link leads, not from the content.
         fs::copy_file(d + "/" + w, o + "/private");
         replace(d + "/" + w, [&] { fs::create_symlink(o + "/private", d + "/" + w); });
       },
       "leads outside the model directory"},
      {"a weight file linked to the same bytes inside",
       [&](const std::string& d, const std::string&, const std::string& w) {
         fs::copy_file(d + "/" + w, d + "/kept");
         // A relative link target is resolved from the link's own directory: from fold0/model0,
         // ../../kept is dir/kept.
         replace(d + "/" + w, [&] { fs::create_symlink("../../kept", d + "/" + w); });
       },
       ""},
  };
  const std::string weights = weightFile(fixtureDir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    const std::string dir = scratch.model();
    fs::create_directory(scratch.path("outside"));
    // Each case gets its own scratch copy, so one alteration cannot carry over into the next case.
    c.make(dir, scratch.path("outside"), weights);
    if (*c.error == '\0')
      EXPECT_EQ(predictionTexts(dir), predictionTexts(fixtureDir()));
    else
      EXPECT_NE(fatalMessage([&] { Model model(dir); }).find(c.error), std::string::npos);
  }
}

TEST(Model, InputFormsAreCheckedAgainstTheModel) {
  struct Case {
    const char* manifestLine;  // a manifest line replaced ("" = none) ...
    const char* by;            // ... by this
    const char* format;
    const char* logPColumn;
    const char* result;  // the logP source to use, or part of the refusal
  };
  const char* crippen = "logp-source crippen";
  // One manifest line becomes two: replacedLine writes this text as it stands, with its inner line
  // break, and adds the final one.
  const char* column = "logp-source column\nlogp-column measured_logp";
  const char* dataset = "input-format dataset";
  const Case cases[] = {
      {"", "", "csv", "", ""},
      {"", "", "molecules", "", ""},
      {"", "", "csv", "logp", "computed logP with RDKit (Crippen); it cannot take logP from the column logp"},
      {crippen, column, "csv", "", "measured_logp"},
      {crippen, column, "sdf", "other", "other"},
      {crippen, column, "smiles", "", "which a SMILES file does not have"},
      {"input-format", dataset, "csv", "", "trained on a data set file"},
      {"input-format", dataset, "smiles", "", "trained on a data set file"},
      {"input-format", dataset, "molecules", "", "trained on a data set file"},
      {"input-format", dataset, "dataset", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.by) + " / " + c.format + " / " + c.logPColumn);
    Scratch scratch;
    const std::string dir = scratch.model();
    // A prefix that matches no manifest line fails the test inside replacedLine, so a case cannot
    // pass on an unaltered manifest by mistake.
    if (*c.manifestLine != '\0') writeText(dir + "/manifest", replacedLine(readText(dir + "/manifest"), c.manifestLine, c.by));
    const Model model(dir);
    std::string result;
    // The returned column and the refusal end up in the same string, so a refusal where none is
    // expected is seen as a non-empty result.
    try {
      result = model.inputLogPSource(c.format, c.logPColumn);
    } catch (const Fatal& e) {
      result = e.message();
    }
    // An empty expectation needs equality, because find("") succeeds on every string.
    if (*c.result == '\0')
      EXPECT_EQ(result, "");
    else
      EXPECT_NE(result.find(c.result), std::string::npos) << result;
  }
}

TEST(Model, RecordsConvertedWithOtherFlagsAreRefused) {
  Scratch scratch;
  const std::string dir = scratch.model();
  // Loaded from the fixture itself, so the manifests rewritten below do not touch it. It judges
  // records that a differently flagged model has converted.
  const Model plain(fixtureDir());
  struct Case {
    const char* line;
    const char* by;
    const char* smiles;
    const char* refusal;  // "" = taken
  };
  // The first row is the control, a record that must be taken; the other two switch on one flag
  // each and name the reason for refusal.
  const Case cases[] = {
      {"explicit-h", "explicit-h no", "c1ccccc1O", ""},
      {"explicit-h", "explicit-h yes", "CCO", "holds hydrogen atoms"},
      {"aromatic", "aromatic yes", "c1ccccc1O", "holds aromatic bonds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    // Starts from the fixture's manifest each time, not from the last rewrite, so the aromatic row
    // does not inherit explicit-h yes.
    writeText(dir + "/manifest", replacedLine(readText(fixtureDir() + "/manifest"), c.line, c.by));
    const Model other(dir);
    std::vector<std::string> statuses;
    const auto molecules = other.convertTexts({{c.smiles, false}}, {}, statuses);
    // Guards the dereference below: a molecule that did not convert ends the test with its status.
    ASSERT_TRUE(molecules[0]) << statuses[0];
    const std::string why = plain.recordRefusal(*molecules[0]);
    if (*c.refusal == '\0')
      EXPECT_EQ(why, "");
    else
      EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
  }
}
