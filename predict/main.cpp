#include <cstdio>
#include <iostream>

#include "General.h"
#include "mainPredict.h"

int main(int argc, char** argv) {
  try {
    return runPredict(argc, argv);
  } catch (const Fatal& e) {
    std::cout.flush();
    std::cerr << e.message();
    std::cerr.flush();
    return e.status();
  }
}
