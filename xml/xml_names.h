// The byte rules of the Orlo markup, stated once: which bytes end or separate the parts of a
// tag for the lenient parser, and, derived from those, which names and values the writer's
// output reads back exactly. The parser, the writer's checks, the store's refusals and the
// command-line tool all use these. Header only, so that a host program can check a text
// before it hands it over.
#pragma once

#include <string_view>

namespace Orlo {

// White space between the parts of a tag, and what text is trimmed of: tab, CR, LF, space.
constexpr bool isMarkupSpace(char ch) {
  return ch == '\t' || ch == '\r' || ch == '\n' || ch == ' ';
}

// A byte that may start an element's tag name: an ASCII letter, '_', ':' or any byte of 0x80
// or above (every byte of a multi-byte UTF-8 character).
constexpr bool isNameStartByte(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

// A byte that ends a tag name: white space, '/' or '>'. The name is split at its first ':'.
constexpr bool endsTagName(char ch) {
  return isMarkupSpace(ch) || ch == '/' || ch == '>';
}

// A byte that ends an attribute name: white space, '=', '/' or '>'.
constexpr bool endsAttributeName(char ch) {
  return endsTagName(ch) || ch == '=';
}

// A byte passed over between an attribute name and its opening quote: white space or '='.
constexpr bool precedesAttributeValue(char ch) {
  return isMarkupSpace(ch) || ch == '=';
}

// A byte that ends the name in a close tag: white space or '>'.
constexpr bool endsCloseTagName(char ch) {
  return isMarkupSpace(ch) || ch == '>';
}

// A byte that opens and closes an attribute value: '"' or '\''.
constexpr bool isValueQuote(char ch) {
  return ch == '"' || ch == '\'';
}

// Whether the writer's output reads back as the same element name: not empty, a name start
// byte first, no byte that ends a tag name and no ':' (which would make a prefix).
inline bool isWritableElementName(std::string_view name) {
  if (name.empty() || !isNameStartByte(name[0])) return false;
  for (const char ch : name) {
    if (endsTagName(ch) || ch == ':') return false;
  }
  return true;
}

// Whether the writer's output reads back as the same attribute name: no byte that ends one.
inline bool isWritableAttributeName(std::string_view name) {
  for (const char ch : name) {
    if (endsAttributeName(ch)) return false;
  }
  return true;
}

// Whether the writer's output reads back as the same attribute value: the writer encloses a
// value in the one quote it does not hold, so a value holding both cannot be written.
inline bool isWritableAttributeValue(std::string_view value) {
  return value.find('"') == std::string_view::npos || value.find('\'') == std::string_view::npos;
}

}  // namespace Orlo
