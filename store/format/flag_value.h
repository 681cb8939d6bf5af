// How the effect flag's stored text reads as a number: what LoadKavixEnable returns and the
// settings view lists.
#pragma once

#include <cstdint>
#include <string_view>

namespace Store {
namespace Format {

// The number in `text` by the rules of atoi (leading " \t\n\v\f\r" skipped, one optional
// sign, decimal digits up to the first other byte, none giving 0), saturated at the limits
// of a signed 32-bit integer on every platform.
std::int32_t ParseFlagValue(std::string_view text);

// The text SaveKavixEnable stores for `enable`: only exactly 1 means enabled, so 2 and -1
// store "0".
inline const char* FlagText(int enable) {
  return enable == 1 ? "1" : "0";
}

}  // namespace Format
}  // namespace Store
