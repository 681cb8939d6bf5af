// The exit codes of kavix_runtime_tool: one table for every command, so that a script can
// tell the outcomes apart without reading the output. A number keeps its meaning; an outcome
// that fits no row gets a new number.
#pragma once

namespace Tool {

enum class ExitCode : int {
  kSuccess = 0,     // the command did what it was asked
  kNotFound = 1,    // the file, the value or the change asked for is not there
  kUsage = 2,       // unknown command or wrong arguments; nothing was opened
  kRefused = 3,     // the library refused the value, or the file could not be written
  kUnreadable = 4,  // the file is there but cannot be read as a runtime file
  kSavedOver = 5,   // the save landed, then another process saved over the file
};

// What a command says, after the file's path, for kSavedOver.
inline constexpr const char* kSavedOverText =
    "saved, but another process has saved over the file since";

// The text that --help and the README give for the codes above.
inline constexpr const char* kExitCodeHelp =
    "Exit codes:\n"
    "  0  success\n"
    "  1  the file, the value or the change asked for is not there (get or unset of a\n"
    "     setting that is not stored; watch --timeout that saw no change)\n"
    "  2  bad usage (unknown command, wrong arguments, an import document of another\n"
    "     shape); nothing is opened or created\n"
    "  3  the library refused the value, or the file could not be written; the file is\n"
    "     left as it was and the reason goes to standard error\n"
    "  4  the file is there but cannot be read as a runtime file (the reason on standard\n"
    "     error, in one line); the file is left as it is\n"
    "  5  the change was saved, but another process (a host that has the file open) saved\n"
    "     over the file since, so it no longer holds the change\n";

inline int ToInt(ExitCode code) {
  return static_cast<int>(code);
}

}  // namespace Tool
