#include "Tarnel.h"
