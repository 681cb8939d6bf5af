// Stored flag texts and the numbers they stand for: atoi's rules (leading white space, an
// optional sign, decimal digits up to the first other byte), saturating at 32 bits. Shared by
// the test of the conversion and the host's view of a flag read from a file.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace StoreTest {

struct FlagText {
  std::string text;
  std::int32_t value;
  // Whether a file's attribute value can hold the text (no NUL inside).
  bool inFile = true;
};

inline const std::vector<FlagText>& FlagTexts() {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  static const std::vector<FlagText> texts = {
      {"1", 1},
      {"0", 0},
      {" 12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-1", -1},
      {"+5", 5},
      {"\t7", 7},
      {"\n\v\f\r 8", 8},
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
      {"000000000000000000000042", 42},
      {"0000000000000000000000000000000000000042", 42},
      {"-0", 0},
      {"+", 0},
      {"-", 0},
      {"+-1", 0},
      {"+-5", 0},
      {"--1", 0},
      {"- 1", 0},
      {"- 5", 0},
      {"12 34", 12},
      {"3 4", 3},
      {"1.9", 1},
      {"0x1A", 0},
      {"0x10", 0},
      {"1e3", 1},
      {std::string("7\0"
                   "8",
                   3),
       7, false},
  };
  return texts;
}

}  // namespace StoreTest
