#pragma once
// docs/options.md, written from the option table.

#include <string>

namespace tarnel {

std::string optionsMarkdown();

}  // namespace tarnel
