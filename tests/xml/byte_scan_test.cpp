// The scans for a few bytes agree with a look at every byte, at every length and position,
// and read only the bytes they are given: each range is a heap block of exactly its size,
// so that the sanitize build sees a read past its end.
#include "xml/byte_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

bool naiveContains(const char* from, std::size_t size, std::string_view bytes) {
  for (std::size_t at = 0; at < size; ++at) {
    if (bytes.find(from[at]) != std::string_view::npos) return true;
  }
  return false;
}

TEST(ByteScanTest, FindsTheBytesAtEveryLengthAndPositionWithinTheRange) {
  for (std::size_t size = 0; size <= 70; ++size) {
    // Without the bytes, then with one of them at each position in turn.
    for (std::size_t mark = 0; mark <= size; ++mark) {
      for (const char planted : {'\n', '"', 'x'}) {
        SCOPED_TRACE("size " + std::to_string(size) + ", byte " + std::to_string(planted) + " at " +
                     std::to_string(mark));
        std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
        std::memset(text.get(), 'a', size);
        if (mark < size) text[mark] = planted;
        const char* const from = text.get();
        EXPECT_EQ((Orlo::containsAnyOf<'\n'>(from, size)), naiveContains(from, size, "\n"));
        EXPECT_EQ((Orlo::containsAnyOf<'\n', '"'>(from, size)), naiveContains(from, size, "\n\""));
        const char* found = Orlo::findFirstOf<'\n', '"'>(from, from + size);
        const bool hit = mark < size && planted != 'x';
        EXPECT_EQ(found, hit ? from + mark : from + size);
      }
    }
  }
}

}  // namespace
