#include "myOptions.h"
