// Running the built kavix_runtime_tool as a user does: a separate process, its arguments,
// a file as its standard input, its standard output and error, its exit code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace ToolTests {

struct ToolResult {
  int exitCode = -1;
  std::string out;  // standard output, lines joined with '\n'
  std::string err;  // standard error, as written
};

// The built tool beside the test program.
std::string ToolProgram();

// Runs the tool to its end; `input` names a file for its standard input (empty: this
// process's). Standard error goes through the file `errorFile`, which is replaced.
ToolResult RunTool(const std::vector<std::string>& arguments, const std::string& errorFile,
                   const std::string& input = std::string());

// Runs the tool to its end through `launcher` (a program that runs the program and arguments
// that follow its own `launcherArguments`), as RunTool does.
ToolResult RunToolAs(const std::string& launcher, const std::vector<std::string>& launcherArguments,
                     const std::vector<std::string>& arguments, const std::string& errorFile);

// Starts the tool with its standard output on a pipe and its standard error going to the
// file `errorFile`, which is made anew.
std::unique_ptr<Reliability::ChildProcess> StartTool(const std::vector<std::string>& arguments,
                                                     const std::string& errorFile,
                                                     const std::string& input = std::string());

// Makes the next started child's standard error the file `errorFile` and its standard input
// the file `input` (when not empty), for the length of a scope. Defined per platform.
class RedirectedStreams {
 public:
  RedirectedStreams(const std::string& errorFile, const std::string& input);
  ~RedirectedStreams();
  RedirectedStreams(const RedirectedStreams&) = delete;
  RedirectedStreams& operator=(const RedirectedStreams&) = delete;

 private:
  std::intptr_t savedError_ = -1;
  std::intptr_t savedInput_ = -1;
  std::intptr_t error_ = -1;
  std::intptr_t input_ = -1;
};

}  // namespace ToolTests
