#include <iostream>

#include "Converter.h"
#include "General.h"

int main(int argc, char** argv) {
  try {
    return runConvert(argc, argv);
  } catch (const Fatal& e) {
    std::cout.flush();
    std::cerr << e.message();
    std::cerr.flush();
    return e.status();
  }
}
