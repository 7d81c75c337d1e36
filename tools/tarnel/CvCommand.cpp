// tarnel cv: placeholder until the cross-validation driver lands.
#include "CliArgs.h"
#include "Commands.h"
#include "General.h"

int cvCommand(int, char**) { fatal("tarnel cv: not built yet\n"); }
