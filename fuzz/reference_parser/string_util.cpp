// Line-end normalisation, byte for byte as the library had it.
#include "reference_parser/string_util.h"

namespace OrloReference {

std::string StringUtil::normalizeLineEnds(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

}  // namespace OrloReference
