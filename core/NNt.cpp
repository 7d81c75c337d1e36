#include "NNt.h"
