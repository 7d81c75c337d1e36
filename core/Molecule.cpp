#include "Molecule.h"
