// Trimming, line-end normalisation, UTF-8 conversion and whole-file loading.
#include "xml/string_util.h"

#include <utility>

#include "platform/unicode.h"

namespace Orlo {

StringUtil::Exception::Exception(std::string message) : message_(std::move(message)) {}
StringUtil::Exception::~Exception() = default;
const char* StringUtil::Exception::what() const noexcept {
  return message_.c_str();
}

std::wstring StringUtil::utf8ToWide(const std::string& text) {
  return Platform::utf8ToUtf16(text);
}

std::string StringUtil::loadFile(const std::string& path) {
  FileInputStream stream(path);
  if (!stream.is_open()) throw Exception("unable to open file '" + path + "'");
  std::string content;
  char chunk[1 << 16];
  // A read error ends the text where it happened.
  while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
    content.append(chunk, static_cast<std::size_t>(stream.gcount()));
  }
  return content;
}

std::string StringUtil::trim(const std::string& text) {
  return trim(text, " \t\r\n");
}

std::string StringUtil::trim(const std::string& text, const std::string& set) {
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

}  // namespace Orlo
