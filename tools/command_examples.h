// An example for each command, which its --help prints.
#pragma once

#include <string>

namespace Tool {

// The examples of the command named by `path` ("get", "set profile"), one command line a
// line after "Examples:"; empty for a path that has none.
std::string CommandExamples(const std::string& path);

}  // namespace Tool
