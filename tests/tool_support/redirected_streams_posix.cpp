/*
 * Points standard error, and standard input if a path is given, at files for as long as the object
 * lives. The constructor keeps duplicates of the old streams, and the destructor puts them back.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "tool_runner.h"

namespace ToolTests {

RedirectedStreams::RedirectedStreams(const std::string& errorFile, const std::string& input) {
  // Both files are opened before any stream is changed, so a failure changes nothing.
  const int in = input.empty() ? -1 : ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (!input.empty() && in < 0) throw std::runtime_error("cannot open " + input);
  // dup2 does not copy the close-on-exec flag, so a child gets the redirected stream but not this
  // extra descriptor.
  const int error = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (error < 0) {
    if (in >= 0) ::close(in);
    throw std::runtime_error("cannot make " + errorFile);
  }
  // Text still buffered belongs to the old stream and must leave before the switch.
  std::fflush(stderr);
  error_ = error;
  savedError_ = ::dup(STDERR_FILENO);
  ::dup2(error, STDERR_FILENO);
  if (in >= 0) {
    input_ = in;
    savedInput_ = ::dup(STDIN_FILENO);
    ::dup2(in, STDIN_FILENO);
  }
}

RedirectedStreams::~RedirectedStreams() {
  ::dup2(static_cast<int>(savedError_), STDERR_FILENO);
  ::close(static_cast<int>(savedError_));
  ::close(static_cast<int>(error_));
  // Set only when an input file was given; otherwise standard input was left alone.
  if (input_ >= 0) {
    ::dup2(static_cast<int>(savedInput_), STDIN_FILENO);
    ::close(static_cast<int>(savedInput_));
    ::close(static_cast<int>(input_));
  }
}

}  // namespace ToolTests
