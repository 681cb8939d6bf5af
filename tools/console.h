// What differs between the platforms for a command-line program: its arguments and
// environment as UTF-8, and output that stays UTF-8 bytes with bare line feeds.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Tool {

#ifdef _WIN32
// The program's arguments, taken as UTF-16 from the system, as UTF-8.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);
#endif

// The environment variable `name` as UTF-8 (read as UTF-16 on Windows); empty when it is
// not set or set to the empty string.
std::optional<std::string> Utf8Environment(const char* name);

// Makes standard output and error carry bytes unchanged (no CR added before LF on Windows)
// and, on a Windows console, shows them as UTF-8.
void PrepareOutput();

}  // namespace Tool
