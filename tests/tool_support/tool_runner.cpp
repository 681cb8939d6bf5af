#include "tool_runner.h"

#include <fstream>
#include <iterator>

namespace ToolTests {

std::string ToolProgram() {
  return Reliability::SiblingProgram("kavix_runtime_tool");
}

std::unique_ptr<Reliability::ChildProcess> StartTool(const std::vector<std::string>& arguments,
                                                     const std::string& errorFile,
                                                     const std::string& input) {
  RedirectedStreams streams(errorFile, input);
  return std::unique_ptr<Reliability::ChildProcess>(
      new Reliability::ChildProcess(ToolProgram(), arguments));
}

ToolResult RunTool(const std::vector<std::string>& arguments, const std::string& errorFile,
                   const std::string& input) {
  ToolResult result;
  std::unique_ptr<Reliability::ChildProcess> tool = StartTool(arguments, errorFile, input);
  std::string line;
  bool first = true;
  while (tool->readLine(line)) {
    if (!first) result.out += '\n';
    result.out += line;
    first = false;
  }
  result.exitCode = tool->wait();
  std::ifstream error(errorFile, std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(error), std::istreambuf_iterator<char>());
  return result;
}

}  // namespace ToolTests
