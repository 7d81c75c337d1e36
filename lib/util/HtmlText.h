#pragma once
// Text put into HTML, SVG or any XML: the five characters that could end or
// start markup written as entities.

#include <string>

namespace tarnel {

std::string htmlEscaped(const std::string& text);

}  // namespace tarnel
