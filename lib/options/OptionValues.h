#pragma once
// The options of one model: one member per row of the option table, with its
// default.

#include "OptionTable.h"

namespace tarnel {

// The defaults were chosen by a nested search on ESOL and AqSolDB together
// (docs/tarnelCV.md, "Default options").
struct ModelOptions {
#define TARNEL_OPTION_MEMBER(key, type, dflt, ...) type key = dflt;
  TARNEL_CORE_OPTIONS(TARNEL_OPTION_MEMBER)
  TARNEL_EXTENSION_OPTIONS(TARNEL_OPTION_MEMBER)
  TARNEL_TRAINING_OPTIONS(TARNEL_OPTION_MEMBER)
#undef TARNEL_OPTION_MEMBER
};

}  // namespace tarnel
