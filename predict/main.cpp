/*
 * Hands runPredict and the command line to runMain, whose result is the exit code.
 */
#include "RunMain.h"
#include "mainPredict.h"

int main(int argc, char** argv) { return runMain(runPredict, argc, argv); }
