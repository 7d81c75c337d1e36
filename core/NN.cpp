#include "NN.h"
