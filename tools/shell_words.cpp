#include "tools/shell_words.h"

#include <cstring>

#include "platform/unicode.h"

namespace Tool {
namespace {

constexpr const char* kHexDigits = "0123456789abcdef";

bool IsPlainAscii(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || std::strchr("_@%+=:,./-", byte) != nullptr;
}

void AppendHex(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0Fu];
}

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

bool IsBlank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n';
}

}  // namespace

std::size_t ControlLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t offset) {
    return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0u;
  };
  if (byte(0) < 0x20 || byte(0) == 0x7F) return at < text.size() ? 1 : 0;
  // U+0080 to U+009F: C2 80 to C2 9F.
  if (byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return 2;
  // U+202A to U+202E: E2 80 AA to E2 80 AE; U+2066 to U+2069: E2 81 A6 to E2 81 A9.
  if (byte(0) == 0xE2 && byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) return 3;
  if (byte(0) == 0xE2 && byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9) return 3;
  return 0;
}

std::string QuoteWord(const std::string& word) {
  if (word.empty()) return "''";
  // Braces expand only around a comma or "..": an endpoint identifier such as
  // {0.0.0.00000000}.{...} stays as it is.
  const bool bracesPlain =
      word.find(',') == std::string::npos && word.find("..") == std::string::npos;
  bool control = false;
  bool plain = true;
  for (std::size_t at = 0; at < word.size(); ++at) {
    const char byte = word[at];
    const auto value = static_cast<unsigned char>(byte);
    if (ControlLength(word, at) != 0) control = true;
    const bool brace = byte == '{' || byte == '}';
    if (value < 0x80 && !IsPlainAscii(byte) && !(brace && bracesPlain)) plain = false;
  }
  const bool utf8 = Platform::isValidUtf8(word);
  if (!control && utf8 && plain) return word;
  if (!control && utf8) {
    std::string quoted = "'";
    for (char byte : word) {
      if (byte == '\'') {
        quoted += "'\\''";
      } else {
        quoted += byte;
      }
    }
    return quoted + "'";
  }
  // ANSI-C quoting: bytes past ASCII are all written as \xNN, so that a word that is not
  // UTF-8 prints as ASCII.
  std::string quoted = "$'";
  for (char byte : word) {
    const auto value = static_cast<unsigned char>(byte);
    if (byte == '\'' || byte == '\\') {
      quoted += '\\';
      quoted += byte;
    } else if (value < 0x20 || value >= 0x7F) {
      AppendHex(quoted, value);
    } else {
      quoted += byte;
    }
  }
  return quoted + "'";
}

std::optional<std::vector<std::string>> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  std::size_t at = 0;
  const std::size_t size = line.size();
  while (at < size) {
    const char byte = line[at];
    if (IsBlank(byte)) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      ++at;
      continue;
    }
    inWord = true;
    if (byte == '\'') {
      const std::size_t end = line.find('\'', at + 1);
      if (end == std::string::npos) return std::nullopt;
      word.append(line, at + 1, end - at - 1);
      at = end + 1;
    } else if (byte == '"') {
      ++at;
      for (;;) {
        if (at >= size) return std::nullopt;
        const char inner = line[at];
        if (inner == '"') break;
        if (inner == '\\' && at + 1 < size && std::strchr("\\\"$`", line[at + 1]) != nullptr) {
          word += line[at + 1];
          at += 2;
        } else {
          word += inner;
          ++at;
        }
      }
      ++at;
    } else if (byte == '$' && at + 1 < size && line[at + 1] == '\'') {
      at += 2;
      for (;;) {
        if (at >= size) return std::nullopt;
        const char inner = line[at];
        if (inner == '\'') break;
        if (inner != '\\' || at + 1 >= size) {
          word += inner;
          ++at;
          continue;
        }
        const char escape = line[at + 1];
        at += 2;
        if (escape == 'x' && at < size && HexValue(line[at]) >= 0) {
          int value = HexValue(line[at++]);
          if (at < size && HexValue(line[at]) >= 0) value = value * 16 + HexValue(line[at++]);
          word += static_cast<char>(value);
        } else if (escape == 'n') {
          word += '\n';
        } else if (escape == 't') {
          word += '\t';
        } else if (escape == 'r') {
          word += '\r';
        } else if (escape == '\\' || escape == '\'' || escape == '"') {
          word += escape;
        } else {
          word += '\\';
          word += escape;
        }
      }
      ++at;
    } else if (byte == '\\') {
      if (at + 1 >= size) return std::nullopt;
      if (line[at + 1] != '\n') word += line[at + 1];
      at += 2;
    } else {
      word += byte;
      ++at;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string JoinWords(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += QuoteWord(word);
  }
  return line;
}

std::string EscapeControlBytes(const std::string& text) {
  std::string printable;
  printable.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t control = ControlLength(text, at);
    if (control == 0) {
      printable += text[at++];
      continue;
    }
    for (const std::size_t end = at + control; at < end; ++at) {
      AppendHex(printable, static_cast<unsigned char>(text[at]));
    }
  }
  return printable;
}

}  // namespace Tool
