#include "Console.h"

#include <iostream>

namespace {
thread_local std::ostream* redirected = nullptr;
}

std::ostream& console() { return redirected ? *redirected : std::cout; }

ConsoleRedirect::ConsoleRedirect(std::ostream& target) : previous_(redirected) { redirected = &target; }

ConsoleRedirect::~ConsoleRedirect() { redirected = previous_; }
