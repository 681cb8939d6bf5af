// The character cursor.
#include "xml/parser.h"

#include <cstring>
#include <utility>

#include "xml/string_util.h"

namespace Orlo {
namespace {

const char kPastEnd[] = "Parse past end of buffer";
const char kWrongCharacter[] = "Skipping wrong character";

// NUL is in no set, so a scan never matches the character at `end`.
bool inSet(char ch, const char* set) {
  // strchr also finds the set's own terminator, so without the NUL test the end of the text would
  // match every set and skipWhile would run past it.
  return ch != '\0' && std::strchr(set, ch) != nullptr;
}

}  // namespace

Parser::Parser(const char* text, std::uint32_t length, LineEnds ends)
    : begin(text), end(text + length), current(text), lineEnds(ends) {}

void Parser::seek(const char* position) {
  current = position != nullptr ? position : begin;
}

void Parser::advance() {
  if (current >= end) fail(kPastEnd);
  ++current;
}

const char* Parser::expect(char ch) {
  if (current >= end) fail(kPastEnd);
  if (*current != ch) fail(kWrongCharacter);
  return ++current;
}

const char* Parser::skipTo(char ch) {
  while (current < end) {
    if (*current == ch) return current;
    ++current;
  }
  // The cursor stands at `end` by now, so the message's rest is empty: "[]".
  fail(kPastEnd);
}

const char* Parser::skipToAny(const char* set) {
  for (;;) {
    if (inSet(peek(), set)) return current;
    // Ends the scan, as the NUL that peek gives at `end` matches nothing; a NUL inside the text is
    // stepped over.
    if (current >= end) fail(kPastEnd);
    ++current;
  }
}

const char* Parser::skipWhile(const char* set) {
  while (inSet(peek(), set)) ++current;
  return current;
}

void Parser::fail(const std::string& message) const {
  // Needs `current` at or before `end`, which seek does not check; the copy is as long as the
  // unread text.
  std::string rest(current, end);
  if (lineEnds == LineEnds::kCrLfAsLf) rest = StringUtil::normalizeLineEnds(rest);
  throw Exception(message + ": [" + rest + "]");
}

}  // namespace Orlo
