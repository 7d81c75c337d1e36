/*
 * Passes runTrain to runMain, whose result becomes the exit status.
 */
#include "RunMain.h"
#include "trainRun.h"

int main(int argc, char** argv) { return runMain(runTrain, argc, argv); }
