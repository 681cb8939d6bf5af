// The platform-independent half of ChildProcess: splitting the child's output into lines.
#include "child_process.h"

namespace Reliability {

bool ChildProcess::readLine(std::string& line) {
  for (;;) {
    const std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      line.assign(buffer_, 0, end);
      buffer_.erase(0, end + 1);
      // The Windows C runtime writes text-mode line ends as CR LF.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (!readMore()) {
      buffer_.clear();
      return false;
    }
  }
}

std::string SiblingProgram(const std::string& name) {
#ifdef _WIN32
  return ProgramFolder() + "\\" + name + ".exe";
#else
  return ProgramFolder() + "/" + name;
#endif
}

}  // namespace Reliability
