// Whether standard output is a terminal, and JSON made safe to print on one.
#include "tools/terminal.h"

#include <iostream>
#include <string>

#include "tools/shell_words.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace Tool {

bool IsTerminal(const std::ostream& out) {
  if (&out != &std::cout) return false;
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(STDOUT_FILENO) == 1;
#endif
}

std::string ForTerminal(const std::ostream& out, const std::string& json) {
  if (!IsTerminal(out)) return json;
  constexpr const char* kHexDigits = "0123456789abcdef";
  std::string printable;
  printable.reserve(json.size());
  for (std::size_t at = 0; at < json.size();) {
    // The dump has escaped every C0 control inside a string; those outside are its layout.
    const std::size_t control = json[at] == '\x7F' || static_cast<unsigned char>(json[at]) >= 0x80
                                    ? ControlLength(json, at)
                                    : 0;
    if (control == 0) {
      printable += json[at++];
      continue;
    }
    // The code point of its one to three bytes of UTF-8.
    const auto lead = static_cast<unsigned char>(json[at]);
    unsigned point = control == 1 ? lead : lead & (control == 2 ? 0x1Fu : 0x0Fu);
    for (std::size_t i = 1; i < control; ++i) {
      point = (point << 6) | (static_cast<unsigned char>(json[at + i]) & 0x3Fu);
    }
    printable += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) printable += kHexDigits[(point >> shift) & 0x0Fu];
    at += control;
  }
  return printable;
}

}  // namespace Tool
