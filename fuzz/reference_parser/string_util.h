// The line-end normalisation as the library had it before it was rewritten to copy whole
// runs. Trimming was never rewritten: the reference uses the library's.
#pragma once

#include <string>

namespace OrloReference {

class StringUtil {
 public:
  // `text` with every CR LF pair replaced by a single LF; lone CRs stay.
  static std::string normalizeLineEnds(const std::string& text);
};

}  // namespace OrloReference
