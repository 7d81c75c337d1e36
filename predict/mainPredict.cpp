#include "mainPredict.h"

int runPredict(int, char**) { return 0; }
