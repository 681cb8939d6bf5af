/*
 * Starts the tool as a child process and collects its output, errors and exit code. Redirection is
 * scoped to the start alone. Finish then drains the pipe, waits, and reads the error file, in that
 * order.
 */
#include "tool_runner.h"

#include "test_folder.h"

namespace ToolTests {

std::string ToolProgram() {
  return Reliability::SiblingProgram("kavix_runtime_tool");
}

std::unique_ptr<Reliability::ChildProcess> StartTool(const std::vector<std::string>& arguments,
                                                     const std::string& errorFile,
                                                     const std::string& input) {
  // Lives until the child has been constructed, then its destructor ends the redirection.
  RedirectedStreams streams(errorFile, input);
  return std::unique_ptr<Reliability::ChildProcess>(
      new Reliability::ChildProcess(ToolProgram(), arguments));
}

namespace {

// Reads the child's output to its end and waits for it.
ToolResult Finish(Reliability::ChildProcess& tool, const std::string& errorFile) {
  ToolResult result;
  std::string line;
  bool first = true;
  // Drained before the wait, since a child blocked on a full pipe would never exit.
  while (tool.readLine(line)) {
    // A flag, not a test for empty output, keeps a leading blank line: "" then "b" gives "\nb".
    if (!first) result.out += '\n';
    result.out += line;
    first = false;
  }
  result.exitCode = tool.wait();
  // An unreadable file gives the same empty text as a silent tool.
  result.err = TestSupport::readFile(TestSupport::fromUtf8(errorFile)).value_or("");
  return result;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& arguments, const std::string& errorFile,
                   const std::string& input) {
  // The temporary pointer keeps the child alive until Finish returns.
  return Finish(*StartTool(arguments, errorFile, input), errorFile);
}

ToolResult RunToolAs(const std::string& launcher, const std::vector<std::string>& launcherArguments,
                     const std::vector<std::string>& arguments, const std::string& errorFile) {
  std::vector<std::string> all = launcherArguments;
  all.push_back(ToolProgram());
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::unique_ptr<Reliability::ChildProcess> tool;
  {
    RedirectedStreams streams(errorFile, std::string());
    tool.reset(new Reliability::ChildProcess(launcher, all));
  }
  return Finish(*tool, errorFile);
}

}  // namespace ToolTests
