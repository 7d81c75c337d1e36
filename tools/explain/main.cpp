// tarnelExplain: per-atom contributions to a model's predictions, as CSV files and pictures.
#include <iostream>

#include "ExplainCommand.h"
#include "General.h"

int main(int argc, char** argv) {
  try {
    const ExplainArgs args = parseExplainArgs(argc, argv);
    if (args.help) {
      std::cout << kExplainUsage;
      return 0;
    }
    return runExplain(args, std::cerr);
  } catch (const Fatal& e) {
    std::cerr << e.message();
    return 1;
  }
}
