#include "RunMain.h"

#include <iostream>
#include <new>

#include "General.h"

int runMain(int (*run)(int, char**), int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const Fatal& e) {
    std::cout.flush();
    std::cerr << e.message();
    std::cerr.flush();
    return e.status();
  } catch (const std::bad_alloc&) {
    // Text already buffered for standard output may be lost; the message must not be.
    std::cerr << kOutOfMemoryMessage;
    std::cerr.flush();
    return 1;
  }
}
