// Whether the tool's standard output is a terminal, where a stored text is printed with its
// control bytes escaped (tools/shell_words.h) rather than sent to the terminal as they are.
#pragma once

#include <ostream>

namespace Tool {

// Whether `out` is the process's standard output and that is a terminal (a console on
// Windows).
bool IsTerminal(const std::ostream& out);

}  // namespace Tool
