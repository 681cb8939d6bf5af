// Character cursor over a text that it does not own. Every move that cannot be carried out
// throws Parser::Exception, whose message ends with the unread rest of the text.
// The character at a position is its byte before `end`, and NUL at `end`.
#pragma once

#include <cstdint>
#include <string>

#include "xml/xml_error.h"

namespace Orlo {

class Parser {
 public:
  class Exception : public Error {
   public:
    using Error::Error;
  };

  // Cursor over `length` bytes from `text`, standing on the first one.
  Parser(const char* text, std::uint32_t length);

  // Moves to `position`; null rewinds to `begin`. No check is made.
  void seek(const char* position);
  // Steps one character; at `end` fails with "Parse past end of buffer".
  void advance();
  // Steps past `ch` and returns the position after it; fails when another character stands
  // here ("Skipping wrong character", cursor unchanged) or at `end`.
  const char* expect(char ch);
  // Moves to the next `ch` at or after the cursor and returns it, not consuming it; fails
  // with "Parse past end of buffer", at `end`, when there is none.
  const char* skipTo(char ch);
  // As skipTo, for the first character that occurs in the NUL-terminated `set`.
  const char* skipToAny(const char* set);
  // Moves past every character in `set` and returns the new position; never fails.
  const char* skipWhile(const char* set);
  // Throws Exception with message + ": [" + the unread rest of the text + "]".
  [[noreturn]] void fail(const std::string& message) const;

  // The character at the cursor: NUL at `end`.
  char peek() const { return current < end ? *current : '\0'; }

  const char* begin;
  const char* end;
  const char* current;
};

}  // namespace Orlo
