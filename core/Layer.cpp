#include "Layer.h"
