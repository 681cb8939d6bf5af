// How the tool's commands are added. Each command group lives in its own file and has one
// function that adds its commands to the application; the application (tool_app.cpp)
// calls every function listed in kCommandGroups. A command's parse callback only records
// what to do (the Action); the action runs after the whole command line has been checked,
// so that a usage error never opens or creates a file.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>
#include <string>

#include "tools/exit_codes.h"
#include "tools/runtime_settings.h"

namespace Tool {

// What a command is given when it runs.
struct Invocation {
  std::string path;  // the runtime file (UTF-8): -f, else $KAVIX_RUNTIME_FILE, else runtime.xml
  std::ostream& out;
  std::ostream& err;
};

using Action = std::function<ExitCode(const Invocation&)>;

// Adds a group of commands to `app`. A command, when chosen on the command line, sets
// `chosen` to its action from its CLI11 callback.
using CommandGroup = void (*)(CLI::App& app, Action& chosen);

void AddShowCommand(CLI::App& app, Action& chosen);
void AddGetCommands(CLI::App& app, Action& chosen);
void AddSetCommands(CLI::App& app, Action& chosen);
void AddWatchCommand(CLI::App& app, Action& chosen);
void AddTransferCommands(CLI::App& app, Action& chosen);
void AddCheckCommand(CLI::App& app, Action& chosen);
void AddUnsetCommand(CLI::App& app, Action& chosen);
void AddListCommand(CLI::App& app, Action& chosen);

// The program's name in messages.
inline constexpr const char* kProgramName = "kavix_runtime_tool";

// Prints "kavix_runtime_tool: MESSAGE" and a line feed to standard error, control bytes of
// MESSAGE written as \xNN.
void ReportError(const Invocation& invocation, const std::string& message);

// Reads the runtime file's settings for a reading command. A file that is missing (1) or
// unreadable (4) is reported on standard error and its exit code returned; kSuccess fills
// `settings`.
ExitCode ReadForCommand(const Invocation& invocation, RuntimeSettings& settings);

// The note that `set` commands give in their help: stores by the tool are lost to a host
// that has the file open.
inline constexpr const char* kOpenHostNote =
    "A host that has the file open keeps its own copy of the settings and overwrites this\n"
    "change at its next store.";

}  // namespace Tool
