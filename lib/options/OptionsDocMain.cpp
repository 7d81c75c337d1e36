// tarnelOptionsDoc: prints docs/options.md as the option table gives it.

#include <iostream>

#include "OptionsMarkdown.h"

int main() {
  std::cout << tarnel::optionsMarkdown();
  return std::cout.flush() ? 0 : 1;
}
