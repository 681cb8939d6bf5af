/*
 * Has two builds, chosen by _WIN32: one converts the system's UTF-16 to UTF-8 and sets up the
 * output streams, the other passes the environment's bytes through as they are.
 */
#include "tools/console.h"

#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/unicode.h"
#endif

namespace Tool {

#ifdef _WIN32
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Platform::utf16ToUtf8(argv[i]));
  return arguments;
}

std::optional<std::string> Utf8Environment(const char* name) {
  const wchar_t* value = _wgetenv(Platform::utf8ToUtf16(name).c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return Platform::utf16ToUtf8(value);
}

void PrepareOutput() {
  // Acts on later writes only, so it must come before the first output.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  DWORD mode = 0;
  // GetConsoleMode fails for a pipe or a file, so the code page changes only when at least one
  // stream is a console.
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
      GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) {
    SetConsoleOutputCP(CP_UTF8);
  }
}

#else

std::optional<std::string> Utf8Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

void PrepareOutput() {}

#endif

}  // namespace Tool
