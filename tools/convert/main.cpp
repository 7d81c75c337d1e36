#include "Converter.h"
#include "RunMain.h"

int main(int argc, char** argv) { return runMain(runConvert, argc, argv); }
