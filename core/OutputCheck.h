#pragma once
// Whether a program's result really reached its stream: a full disk or a closed
// pipe only shows when the buffered text is flushed.

#include <ostream>
#include <string>

// Flushes `out`; a stream that failed at any point throws Fatal
// "CANNOT WRITE <name>: <reason>".
void checkWritten(std::ostream& out, const std::string& name);

// checkWritten(std::cout, "standard output").
void checkStandardOutput();
