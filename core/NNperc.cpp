#include "NNperc.h"
