// The character cursor.
#include "reference_parser/parser.h"

#include <cstring>
#include <utility>

namespace OrloReference {
namespace {

const char kPastEnd[] = "Parse past end of buffer";
const char kWrongCharacter[] = "Skipping wrong character";

// NUL is in no set, so a scan never matches the character at `end`.
bool inSet(char ch, const char* set) {
  // strchr also matches a set's own terminating NUL, so without the first test a NUL would count
  // as a member of every set.
  return ch != '\0' && std::strchr(set, ch) != nullptr;
}

}  // namespace

Parser::Exception::Exception(std::string message) : message_(std::move(message)) {}
Parser::Exception::~Exception() = default;
const char* Parser::Exception::what() const noexcept {
  return message_.c_str();
}

// Only pointers are kept, so the caller's text must outlive the parser.
Parser::Parser(const char* text, std::uint32_t length)
    : begin(text), end(text + length), current(text) {}

// Null rewinds to the beginning; any other position is taken without a range check.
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
  // The cursor has reached `end` here, so the message closes with empty brackets.
  fail(kPastEnd);
}

const char* Parser::skipToAny(const char* set) {
  for (;;) {
    if (inSet(peek(), set)) return current;
    if (current >= end) fail(kPastEnd);
    ++current;
  }
}

// A NUL stops the scan, even one inside the text.
const char* Parser::skipWhile(const char* set) {
  while (inSet(peek(), set)) ++current;
  return current;
}

// Quotes the unread rest: expect('>') at "a/" throws "Skipping wrong character: [a/]".
void Parser::fail(const std::string& message) const {
  throw Exception(message + ": [" + std::string(current, end) + "]");
}

}  // namespace OrloReference
