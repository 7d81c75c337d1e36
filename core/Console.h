#pragma once
// Where the library's progress text goes: standard output, unless the calling
// thread has redirected it (the front door and the Python module keep each
// training run's text in its own log, and several runs may share a process).

#include <ostream>

std::ostream& console();

// Sends this thread's console text to `target` while it lives.
class ConsoleRedirect {
 public:
  explicit ConsoleRedirect(std::ostream& target);
  ~ConsoleRedirect();
  ConsoleRedirect(const ConsoleRedirect&) = delete;
  ConsoleRedirect& operator=(const ConsoleRedirect&) = delete;

 private:
  std::ostream* previous_;
};
