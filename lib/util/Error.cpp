/*
 * Copies a failure's message and strips the line ends at its tail, leaving inner ones.
 */
#include "Error.h"

namespace tarnel {

std::string messageLine(const Fatal& failure) {
  std::string message = failure.message();
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

}  // namespace tarnel
