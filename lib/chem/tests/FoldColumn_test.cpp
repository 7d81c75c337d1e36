#include "FoldColumn.h"

#include <gtest/gtest.h>

#include <sstream>

#include "General.h"

using namespace tarnel;

namespace {

std::string refusal(const std::string& text) {
  std::istringstream in(text);
  try {
    readFoldColumn(in, ',', "fold", "t.csv");
  } catch (const Fatal& e) {
    return e.message();
  }
  return "";
}

}  // namespace

TEST(FoldColumn, ReadsFoldsAndLeavesEmptyCellsOutOfEveryTestFold) {
  // Quoted cells, a blank row (not a data row, as the converter counts), "2.0" as a data frame writes it.
  std::istringstream in("smiles,fold,y\nC,1,0\nCC,,1\n\nCCC,\"0\",1\nCCCC, 2.0 ,0\nCCCCC,0\n");
  const FoldColumn c = readFoldColumn(in, ',', "fold", "t.csv");
  EXPECT_EQ(c.foldOfRow, (std::vector<int>{1, -1, 0, 2, 0}));
  EXPECT_EQ(c.folds, 3);
}

TEST(FoldColumn, RefusesCellsThatAreNoFoldNumber) {
  const struct {
    const char* text;
    const char* expected;  // part of the message
  } cases[] = {
      {"smiles,fold\nC,0\nCC,-1\n", "row 1 (line 3): fold column \"fold\" holds \"-1\""},
      {"smiles,fold\nC,0\nCC,1.5\n", "holds \"1.5\"; expected a fold number"},
      {"smiles,fold\nC,x\n", "row 0 (line 2)"},
      {"smiles,fold\nC,0\nCC,2\n", "no row in fold 1 of 0..2"},
      {"smiles,fold\nC,\nCC,\n", "no fold number in any row"},
      {"smiles,folds\nC,0\n", "no column \"fold\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string message = refusal(c.text);
    EXPECT_NE(message.find("t.csv"), std::string::npos) << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }
}
