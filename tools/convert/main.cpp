/*
 * Hands the converter and its arguments to runMain, whose result becomes the exit code.
 */
#include "Converter.h"
#include "RunMain.h"

using namespace tarnel;

int main(int argc, char** argv) { return runMain(runConvert, argc, argv); }
