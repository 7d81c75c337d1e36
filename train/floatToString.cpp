/*
 * Formats through a default stream, so 1234567 becomes 1.23457e+06.
 */
#include "floatToString.h"

#include <sstream>

std::string floatToString(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}
