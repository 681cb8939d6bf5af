// The command-line application: its options, its commands, and what it returns.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Tool {

// Runs the tool on `arguments` (UTF-8, the program name first) and returns its exit code.
// Usage errors are found before any command runs; --help and --version print to `out`.
int RunTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace Tool
