#include "NNr.h"
