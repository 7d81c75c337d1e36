#include "trainRun.h"

int runTrain(int, char**) { return 0; }
