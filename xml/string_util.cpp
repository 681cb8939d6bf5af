// Trimming, line-end normalisation, UTF-8 conversion and whole-file loading.
#include "xml/string_util.h"

#include <cstring>

#include "platform/unicode.h"

namespace Orlo {

std::wstring StringUtil::utf8ToWide(const std::string& text) {
  return Platform::utf8ToUtf16(text);
}

std::string StringUtil::loadFile(const std::string& path) {
  // Bytes read per call, straight into the text's own storage: no buffer on the stack.
  constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
  FileInputStream stream(path);
  if (!stream.is_open()) throw Exception("unable to open file '" + path + "'");
  std::string content;
  std::size_t length = 0;
  // A read error ends the text where it happened.
  for (;;) {
    content.resize(length + kChunkBytes);
    stream.read(&content[length], static_cast<std::streamsize>(kChunkBytes));
    const std::streamsize got = stream.gcount();
    length += got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got <= 0 || !stream) break;
  }
  content.resize(length);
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
  const char* from = text.data();
  const char* const end = from + text.size();
  // Copies each run up to a CR LF pair whole, then leaves out the pair's CR.
  while (from < end) {
    const char* cr =
        static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(end - from)));
    if (cr == nullptr) {
      result.append(from, static_cast<std::size_t>(end - from));
      break;
    }
    result.append(from, static_cast<std::size_t>(cr - from));
    if (cr + 1 == end || cr[1] != '\n') result += '\r';
    from = cr + 1;
  }
  return result;
}

}  // namespace Orlo
