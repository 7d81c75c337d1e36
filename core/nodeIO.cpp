#include "nodeIO.h"
