/*
 * Feeds small search-space texts through parseSearchSpace and drawCandidates and compares the
 * resulting candidates, or the error message, with what the text calls for. A candidate is an
 * ordered list of key and value pairs, both kept as text, so the expected values are strings. The
 * accepting tests go through candidatesOf, while the refusing test calls the parser alone, which
 * shows that those errors are raised before anything is drawn.
 */
#include "SearchSpace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Error.h"

using namespace tarnel;

namespace {

std::vector<Candidate> candidatesOf(const std::string& text) { return drawCandidates(parseSearchSpace(text, "space")); }

// The values of one key over all candidates, in order.
std::vector<std::string> valuesOf(const std::vector<Candidate>& candidates, std::size_t dimension) {
  std::vector<std::string> values;
  // A candidate shorter than the dimension asked for throws here instead of reading past its end.
  for (const Candidate& c : candidates) values.push_back(c.at(dimension).second);
  return values;
}

TEST(SearchSpace, GridIsEveryCombinationWithTheLastKeyFastest) {
  // The trailing comment and the blank line are there to be skipped. Two values for each of two
  // keys give 2 * 2 = 4 candidates.
  const auto grid = candidatesOf("mode grid   # all of them\nMNN_HIDDEN_UNITS 4 8\n\nepsilon 0.1 0.01\n");
  ASSERT_EQ(4u, grid.size());
  EXPECT_EQ((std::vector<std::string>{"4", "4", "8", "8"}), valuesOf(grid, 0));
  EXPECT_EQ((std::vector<std::string>{"0.1", "0.01", "0.1", "0.01"}), valuesOf(grid, 1));
  // Keys stand in a candidate in the order of their lines in the text, which is what lets the
  // tests pick a key by its position.
  EXPECT_EQ("MNN_HIDDEN_UNITS", grid[0][0].first);
  EXPECT_EQ("epsilon", grid[0][1].first);
}

TEST(SearchSpace, SteppedListsKeepTheirUpperEnd) {
  struct Case {
    const char* line;
    std::vector<std::string> values;
  };
  // An upper end that no step hits is not added: 2 to 7 by 2 stops at 6, since the next value, 8,
  // is past 7. Equal ends give one value. The strings also fix the formatting, so
  // 0.30000000000000004 would fail where 0.3 passes.
  const Case cases[] = {
      {"MNN_HIDDEN_UNITS 2 to 6 step 2", {"2", "4", "6"}},
      {"MNN_HIDDEN_UNITS 2 to 7 step 2", {"2", "4", "6"}},
      // 0.1 + 2 * 0.1 is a little above 0.3 in binary; 0.3 is still in the list.
      {"epsilon 0.1 to 0.3 step 0.1", {"0.1", "0.2", "0.3"}},
      {"epsilon 0.5 to 0.5 step 1", {"0.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.values, valuesOf(candidatesOf(std::string("mode grid\n") + c.line + "\n"), 0));
  }
}

TEST(SearchSpace, RandomDrawsAreDistinctInRangeAndSetByTheSeed) {
  const std::string space = "mode random 6\nepsilon log 0.001 0.1\nMNN_HIDDEN_UNITS 4 8\n";
  const auto drawn = candidatesOf("random-seed 9\n" + space);
  ASSERT_EQ(6u, drawn.size());
  // The set drops duplicates, so equal sizes mean that no two candidates are the same.
  EXPECT_EQ(drawn.size(), std::set<Candidate>(drawn.begin(), drawn.end()).size());
  for (const Candidate& c : drawn) {
    // Position 0 is epsilon and position 1 the hidden units, as in the space text.
    const double epsilon = std::strtod(c[0].second.c_str(), nullptr);
    EXPECT_GE(epsilon, 0.001);
    EXPECT_LE(epsilon, 0.1);
    EXPECT_TRUE(c[1].second == "4" || c[1].second == "8") << c[1].second;
  }
  // The same seed must repeat the candidates in the same order, not only as a set.
  EXPECT_EQ(drawn, candidatesOf("random-seed 9\n" + space));
  EXPECT_NE(drawn, candidatesOf("random-seed 10\n" + space));
  // Lists alone give only so many combinations: fewer candidates, not a hang.
  EXPECT_EQ(2u, candidatesOf("mode random 10\nMNN_HIDDEN_UNITS 4 8\n").size());
}

TEST(SearchSpace, RefusesMalformedSpacesNamingTheLine) {
  struct Case {
    const char* text;
    const char* words;
  };
  // The limits on size are tested separately: one list of 200000 values is too long by itself,
  // while two lists of 400 are accepted singly and refused for their 400 * 400 = 160000
  // combinations.
  const Case cases[] = {
      {"MNN_HIDDEN_UNITS 4\n", "space: no 'mode grid' or 'mode random N' line"},
      {"mode grid\n", "space: no options to search"},
      {"mode lattice\nepsilon 0.1\n", "space line 1: expected 'mode grid' or 'mode random N'"},
      {"mode random 0\nepsilon 0.1\n", "line 1: the number of random candidates must lie between 1 and 100000"},
      {"mode random x\nepsilon 0.1\n", "line 1: the number of random candidates: expected an integer"},
      {"random-seed -1\nmode grid\nepsilon 0.1\n", "line 1: random-seed must not be negative"},
      {"mode grid\nepsilom 0.1\n", "line 2: unknown option 'epsilom'"},
      {"mode grid\nseed 1 2\n", "line 2: seed is set by the search"},
      {"mode grid\nfolds 3\n", "line 2: folds is set by the search"},
      {"mode grid\nepsilon 0.1\nepsilon 0.2\n", "line 3: option epsilon is given twice"},
      {"mode grid\nepsilon\n", "line 2: option epsilon has no values"},
      {"mode grid\nMNN_HIDDEN_UNITS 4 four\n", "line 2: option MNN_HIDDEN_UNITS: expected an integer, got 'four'"},
      {"mode grid\nepsilon uniform 0.1 0.2\n", "option epsilon has a continuous range, which only 'mode random'"},
      {"mode random 3\nepsilon uniform 0.1\n", "line 2: expected 'epsilon uniform LO HI'"},
      {"mode random 3\nepsilon uniform 0.2 0.1\n", "line 2: LO must be below HI"},
      {"mode random 3\nepsilon log 0 1\n", "line 2: a log range needs LO above 0"},
      {"mode grid\nepsilon 0.1 to 0.3 step 0\n", "line 2: the step must be positive"},
      {"mode grid\nepsilon 0.3 to 0.1 step 0.1\n", "line 2: HI is below LO"},
      {"mode grid\nMNN_HIDDEN_UNITS 1 to 200000 step 1\n", "line 2: too many values"},
      {"mode grid\nMNN_HIDDEN_UNITS 1 to 400 step 1\nONN_HIDDEN_UNITS 1 to 400 step 1\n",
       "the grid has more than 100000 combinations"},
  };
  for (const Case& c : cases) {
    try {
      // Reaching the line after this call means the text was accepted, which is recorded as a
      // failure without ending the loop.
      parseSearchSpace(c.text, "space");
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const tarnel::Error& e) {
      // Only a part of the message has to match, so several cases leave out the leading name of
      // the space.
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << c.text << "gave: " << e.what();
    }
  }
}

}  // namespace
