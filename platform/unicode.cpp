// UTF-8 to UTF-16: the system's converter on Windows, a strict decoder with the same answers
// elsewhere; the decoder also validates UTF-8 on every platform.
#include "platform/unicode.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace Platform {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Decodes the sequence that starts at text[at] into `codePoint` and advances `at` past it.
// False for anything that is not the shortest encoding of a Unicode scalar value.
bool decodeOne(const unsigned char* text, std::size_t& at, char32_t& codePoint) {
  const unsigned char lead = text[at];
  std::size_t length = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    codePoint = lead;
    at += 1;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    smallest = 0x80;
    codePoint = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    smallest = 0x800;
    codePoint = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    smallest = kFirstSupplementary;
    codePoint = lead & 0x07u;
  } else {
    return false;  // a stray continuation byte or a lead byte no encoding uses
  }
  for (std::size_t i = 1; i < length; ++i) {
    // The terminating NUL is not a continuation byte, so a truncated sequence stops here.
    if (!isContinuation(text[at + i])) return false;
    codePoint = (codePoint << 6) | (text[at + i] & 0x3Fu);
  }
  if (codePoint < smallest || codePoint > kMaxCodePoint) return false;
  if (codePoint >= kSurrogateFirst && codePoint <= kSurrogateLast) return false;
  at += length;
  return true;
}

}  // namespace

bool isValidUtf8(const std::string& text) {
  // c_str() ends in NUL, which is no continuation byte: a sequence cut short at the end fails.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  std::size_t at = 0;
  char32_t codePoint = 0;
  while (at < text.size()) {
    if (!decodeOne(bytes, at, codePoint)) return false;
  }
  return true;
}

#ifdef _WIN32

std::wstring utf8ToUtf16(const std::string& text) {
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0);
  if (units == 0) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<std::size_t>(units));
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, buffer.data(), units);
  return std::wstring(buffer.data());
}

std::string utf16ToUtf8(const wchar_t* text) {
  const int bytes =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], bytes, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(bytes) - 1);
  return result;
}

#else

std::wstring utf8ToUtf16(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  std::wstring result;
  std::size_t at = 0;
  while (bytes[at] != 0) {
    char32_t codePoint = 0;
    if (!decodeOne(bytes, at, codePoint)) return std::wstring();
    if (codePoint < kFirstSupplementary) {
      result.push_back(static_cast<wchar_t>(codePoint));
    } else {
      const char32_t offset = codePoint - kFirstSupplementary;
      result.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
      result.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
    }
  }
  return result;
}

#endif

}  // namespace Platform
