#include "store/format/flag_value.h"

#include <limits>

namespace Store {
namespace Format {
namespace {

bool IsAtoiSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

}  // namespace

std::int32_t ParseFlagValue(std::string_view text) {
  constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 31;  // of -2147483648
  std::size_t at = 0;
  while (at < text.size() && IsAtoiSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Digits past the limit no longer change the result, so the magnitude stops growing there
  // and cannot overflow however many digits follow.
  std::uint64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (magnitude <= kMaxMagnitude) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[at] - '0');
    }
  }
  if (negative) {
    if (magnitude >= kMaxMagnitude) return std::numeric_limits<std::int32_t>::min();
    return -static_cast<std::int32_t>(magnitude);
  }
  if (magnitude >= kMaxMagnitude) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(magnitude);
}

}  // namespace Format
}  // namespace Store
