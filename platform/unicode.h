// Conversion of UTF-8 paths to the UTF-16 names of the platform.
#pragma once

#include <string>

namespace Platform {

// The UTF-16 code units of `text` up to its first NUL, or the empty string when it is not
// valid UTF-8 (overlong forms, surrogates and code points above U+10FFFF are invalid).
std::wstring utf8ToUtf16(const std::string& text);

}  // namespace Platform
