#pragma once
#include <string>

// The default text-stream form of a number (six significant digits).
std::string floatToString(double value);
