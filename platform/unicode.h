// UTF-8: its validation, and its conversion to and from the UTF-16 of the platform's names,
// one of each for the library and the tool.
#pragma once

#include <string>

namespace Platform {

// The UTF-16 code units of `text` up to its first NUL, or the empty string when it is not
// valid UTF-8 (overlong forms, surrogates and code points above U+10FFFF are invalid).
std::wstring utf8ToUtf16(const std::string& text);

// Whether all of `text` (NUL bytes included, which are ASCII) is valid UTF-8 by the same
// rules.
bool isValidUtf8(const std::string& text);

#ifdef _WIN32
// The UTF-8 bytes of the UTF-16 `text` up to its first NUL; empty for an unpaired
// surrogate.
std::string utf16ToUtf8(const wchar_t* text);
#endif

}  // namespace Platform
