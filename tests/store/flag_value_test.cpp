// The conversion of a stored flag text to a number: atoi's rules, saturating at 32 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "store/runtime_store.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(FlagValueTest, ConvertsLikeAtoiAndSaturates) {
  struct Case {
    std::string text;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"1", 1},
      {"0", 0},
      {" 12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-1", -1},
      {"+5", 5},
      {"\t7", 7},
      {" \t\n\v\f\r9", 9},
      {"\xA0"
       "5",
       0},  // a no-break space is not white space here
      {"99999999999", kMax},
      {"-99999999999", kMin},
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"-2147483647", -2147483647},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {std::string(400, '9'), kMax},
      {"-" + std::string(400, '9'), kMin},
      {"0000000000000000000000000000000000000042", 42},
      {"-0", 0},
      {"+", 0},
      {"-", 0},
      {"+-1", 0},
      {"--1", 0},
      {"- 1", 0},
      {"12 34", 12},
      {"1.9", 1},
      {"0x1A", 0},
      {"1e3", 1},
      {std::string("7\0"
                   "8",
                   3),
       7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Store::ParseFlagValue(c.text), c.expected) << "text \"" << c.text << "\"";
  }
}

}  // namespace
