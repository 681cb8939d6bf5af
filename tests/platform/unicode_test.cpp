// utf8ToUtf16 gives the same answers on every platform: those of Windows' converter.
#include "platform/unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* what;
  // A `std::string` rather than a C string, because some inputs carry a NUL in the middle and must
  // keep the bytes after it.
  std::string utf8;
  std::vector<std::uint32_t> units;  // empty: the result must be empty
};

// Widens each unit to 32 bits so that one table of numbers serves platforms whose `wchar_t`
// differs in size, and so that a failure prints numbers.
std::vector<std::uint32_t> unitsOf(const std::wstring& text) {
  std::vector<std::uint32_t> units;
  for (wchar_t unit : text) units.push_back(static_cast<std::uint32_t>(unit));
  return units;
}

// The entries sit on both sides of each change in encoded length and of the surrogate range. Code
// points above 0xFFFF must come out as two units, even where `wchar_t` could hold them in one. For
// the emoji U+1F600, subtracting 0x10000 leaves 0xF600; its upper ten bits, 0x3D, give 0xD83D and
// its lower ten, 0x200, give 0xDE00. Inputs with a NUL inside pass their length, since the literal
// alone would be cut off there.
const std::vector<Case> kValid = {
    {"ASCII", "abc", {0x61, 0x62, 0x63}},
    {"smallest two-byte", "\xC2\x80", {0x80}},
    {"largest two-byte", "\xDF\xBF", {0x7FF}},
    {"smallest three-byte", "\xE0\xA0\x80", {0x800}},
    {"just below the surrogates", "\xED\x9F\xBF", {0xD7FF}},
    {"just above the surrogates", "\xEE\x80\x80", {0xE000}},
    {"replacement character", "\xEF\xBF\xBD", {0xFFFD}},
    {"largest three-byte", "\xEF\xBF\xBF", {0xFFFF}},
    {"smallest supplementary", "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
    {"emoji", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
    {"largest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
    {"mixed name",
     "caf\xC3\xA9-\xE2\x82\xAC.xml",
     {0x63, 0x61, 0x66, 0xE9, 0x2D, 0x20AC, 0x2E, 0x78, 0x6D, 0x6C}},
    {"stops at the first NUL", std::string("a\0b", 3), {0x61}},
    {"ignores invalid bytes after a NUL", std::string("\xC3\xA9\0\xFF", 4), {0xE9}},
};

// Inputs whose result is empty: the empty string and everything that is not valid UTF-8.
const std::vector<Case> kInvalid = {
    {"empty", "", {}},
    {"stray continuation byte", "\x80", {}},
    {"continuation byte inside ASCII",
     "a\xBF"
     "b",
     {}},
    {"overlong NUL", "\xC0\x80", {}},
    {"overlong two-byte", "\xC1\xBF", {}},
    {"overlong three-byte", "\xE0\x9F\xBF", {}},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", {}},
    {"first surrogate", "\xED\xA0\x80", {}},
    {"last surrogate", "\xED\xBF\xBF", {}},
    {"surrogate pair encoded separately", "\xED\xA0\xBD\xED\xB8\x80", {}},
    {"above U+10FFFF", "\xF4\x90\x80\x80", {}},
    {"lead byte F5", "\xF5\x80\x80\x80", {}},
    {"five-byte form", "\xF8\x88\x80\x80\x80", {}},
    {"byte FE", "\xFE", {}},
    {"byte FF", "ab\xFF", {}},
    {"truncated two-byte", "\xC3", {}},
    {"truncated three-byte at the end", "abc\xE2\x82", {}},
    {"truncated four-byte", "\xF0\x9F\x98", {}},
    {"truncated then ASCII",
     "\xC3"
     "a",
     {}},
    {"bad second byte", "\xE2\x28\xA1", {}},
    {"truncated before a NUL", std::string("\xE2\x82\0\xAC", 4), {}},
};

TEST(Utf8ToUtf16, ConvertsValidInput) {
  for (const Case& c : kValid) {
    // `EXPECT` lets the loop go on after a mismatch, so one run names every failing case.
    EXPECT_EQ(unitsOf(Platform::utf8ToUtf16(c.utf8)), c.units) << c.what;
  }
  std::cout << "utf8ToUtf16: " << kValid.size() << " valid inputs checked\n";
}

TEST(Utf8ToUtf16, RejectsInvalidInputWithEmptyResult) {
  for (const Case& c : kInvalid) {
    // One bad sequence discards the whole text: "ab\xFF" gives nothing, not "ab". A NUL does not
    // excuse a sequence it cuts short, as in E2 82 00, where the third byte is absent. Empty input
    // gives the same result, so the result alone cannot tell a caller which of the two it was.
    EXPECT_TRUE(Platform::utf8ToUtf16(c.utf8).empty()) << c.what;
  }
  std::cout << "utf8ToUtf16: " << kInvalid.size() << " invalid inputs checked\n";
}

}  // namespace
