#pragma once
// The one error type of tarnelCV: a one-line message for the user; main prints
// it to standard error and exits with status 1.

#include <stdexcept>
#include <string>

namespace tarnel {

class CvError : public std::runtime_error {
 public:
  explicit CvError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarnel
