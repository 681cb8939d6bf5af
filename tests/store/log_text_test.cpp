// The one escaping of event texts: every byte that could end, forge, reorder or hide a line
// becomes "\xNN", and everything else stays as it is.
#include "store/log_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace StoreTest {
namespace {

TEST(LogTextTest, EscapesWhatCouldBreakALineAndKeepsTheRest) {
  struct Case {
    std::string bytes;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {"plain path/runtime.xml", "plain path/runtime.xml"},
      {"C:\\Users\\runtime.xml", "C:\\x5CUsers\\x5Cruntime.xml"},
      {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[31m\x7f", "\\x1B[31m\\x7F"},
      // C1 controls: U+0080, U+0085 (NEL), U+009B (CSI), U+009D (OSC), U+009F.
      {"\xc2\x80\xc2\x85\xc2\x9b\xc2\x9d\xc2\x9f",
       "\\xC2\\x80\\xC2\\x85\\xC2\\x9B\\xC2\\x9D\\xC2\\x9F"},
      // U+2028, U+2029 and the bidirectional controls at both ends of their ranges.
      {"\xe2\x80\xa8\xe2\x80\xa9", "\\xE2\\x80\\xA8\\xE2\\x80\\xA9"},
      {"\xe2\x80\xaa\xe2\x80\xae", "\\xE2\\x80\\xAA\\xE2\\x80\\xAE"},
      {"\xe2\x81\xa6\xe2\x81\xa9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
      // Their neighbours are ordinary characters.
      {"\xc2\xa0\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
       "\xc2\xa0\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8e\xb5"},
      // Invalid UTF-8: a lone continuation, a cut sequence, overlong forms, a surrogate,
      // a code point above U+10FFFF, bytes that never occur.
      {"\x80x", "\\x80x"},
      {"\xe2\x80", "\\xE2\\x80"},
      {"\xc0\xaf\xe0\x80\xaf", "\\xC0\\xAF\\xE0\\x80\\xAF"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"\xfe\xff", "\\xFE\\xFF"},
      {"", ""},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.escaped);
    EXPECT_EQ(Store::Escaped(one.bytes), one.escaped);
  }
}

TEST(LogTextTest, AnEscapedTextHoldsNoControlByte) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
  const std::string escaped = Store::Escaped(every);
  for (char c : escaped) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << static_cast<int>(byte);
  }
  EXPECT_EQ(escaped.find('\\', 0), 0u);
  EXPECT_EQ(escaped.size(), 0x20 * 4 + (0x7F - 0x20) + 3 + (256 - 0x7F) * 4);
}

}  // namespace
}  // namespace StoreTest
