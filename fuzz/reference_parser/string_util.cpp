// Trimming and line-end normalisation, byte for byte as the library had them.
#include "reference_parser/string_util.h"

namespace OrloReference {

std::string StringUtil::trim(const std::string& text) {
  const std::string set = " \t\r\n";
  std::string::size_type first = text.find_first_not_of(set);
  if (first == std::string::npos) return std::string();
  std::string::size_type last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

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
