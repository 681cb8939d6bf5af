// The two string helpers of the reference parser, as the library had them.
#pragma once

#include <string>

namespace OrloReference {

class StringUtil {
 public:
  // `text` without its leading and trailing bytes of " \t\r\n".
  static std::string trim(const std::string& text);
  // `text` with every CR LF pair replaced by a single LF; lone CRs stay.
  static std::string normalizeLineEnds(const std::string& text);
};

}  // namespace OrloReference
