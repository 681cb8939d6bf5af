// Whether the tool's standard output is a terminal, where a stored text is printed with its
// controls escaped (tools/shell_words.h) rather than sent to the terminal as they are.
#pragma once

#include <ostream>
#include <string>

namespace Tool {

// Whether `out` is the process's standard output and that is a terminal (a console on
// Windows).
bool IsTerminal(const std::ostream& out);

// The JSON text `json` (as a dump writes it) as it is printed on `out`: on a terminal, each
// control that ControlLength (tools/shell_words.h) names and the dump leaves as it is (DEL,
// C1 and bidirectional controls) is written as its JSON escape, such as \u009b, so that the
// terminal obeys none of them and the JSON reads back as the same text; elsewhere as it is.
std::string ForTerminal(const std::ostream& out, const std::string& json);

}  // namespace Tool
