#include <cstdio>
#include <iostream>

#include "General.h"
#include "trainRun.h"

int main(int argc, char** argv) {
  try {
    return runTrain(argc, argv);
  } catch (const Fatal& e) {
    std::cout.flush();
    std::cerr << e.message();
    std::cerr.flush();
    return e.status();
  }
}
