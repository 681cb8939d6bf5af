/*
 * Swaps the process's standard error handle, and the input handle if a path is given, for handles
 * to files while the object lives. The constructor remembers the old handles and the destructor
 * sets them again.
 */
#include <windows.h>

#include <stdexcept>

#include "platform/unicode.h"
#include "tool_runner.h"

namespace ToolTests {

namespace {

HANDLE Handle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

// A handle that a started child inherits.
HANDLE OpenInheritable(const std::string& path, DWORD access, DWORD disposition) {
  // TRUE makes the handle inheritable; without it a child could not use the handle it is given.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE file = CreateFileW(Platform::utf8ToUtf16(path).c_str(), access,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return file;
}

}  // namespace

RedirectedStreams::RedirectedStreams(const std::string& errorFile, const std::string& input) {
  const HANDLE error = OpenInheritable(errorFile, GENERIC_WRITE, CREATE_ALWAYS);
  error_ = reinterpret_cast<std::intptr_t>(error);
  // The old handle is only noted, not duplicated, so the destructor sets it back but must not
  // close it.
  savedError_ = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_ERROR_HANDLE));
  SetStdHandle(STD_ERROR_HANDLE, error);
  if (!input.empty()) {
    const HANDLE in = OpenInheritable(input, GENERIC_READ, OPEN_EXISTING);
    input_ = reinterpret_cast<std::intptr_t>(in);
    savedInput_ = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_INPUT_HANDLE));
    SetStdHandle(STD_INPUT_HANDLE, in);
  }
}

RedirectedStreams::~RedirectedStreams() {
  // Restored before the file is closed, so the standard handle does not name a closed one in
  // between.
  SetStdHandle(STD_ERROR_HANDLE, Handle(savedError_));
  CloseHandle(Handle(error_));
  if (input_ != -1) {
    SetStdHandle(STD_INPUT_HANDLE, Handle(savedInput_));
    CloseHandle(Handle(input_));
  }
}

}  // namespace ToolTests
