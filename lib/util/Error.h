#pragma once
// The one error type of the programs above the core: a one-line message for
// the user (no line end). A program's main prints it after its own name and
// exits with status 1. It is a Fatal, so whatever catches the core's failures
// catches it too.

#include <string>

#include "General.h"

namespace tarnel {

class Error : public Fatal {
 public:
  explicit Error(const std::string& message) : Fatal(message, 1) {}
};

// A failure's message without the line ends the core's messages carry.
std::string messageLine(const Fatal& failure);

}  // namespace tarnel
