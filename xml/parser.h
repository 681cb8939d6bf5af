// Character cursor over a text that it does not own. Every move that cannot be carried out
// throws Parser::Exception, whose message ends with the unread rest of the text.
// The character at a position is its byte before `end`, and NUL at `end`.
#pragma once

#include <cstdint>
#include <string>

#include "xml/xml_error.h"

namespace Orlo {

// How a parse reads line ends: as the text has them, or every CR LF pair as one LF, which
// reads a file's own bytes as their normalised copy (StringUtil::normalizeLineEnds) would
// read, without making the copy. Only texts and values can hold such a pair: CR and LF are
// both white space to the markup.
enum class LineEnds { kAsIs, kCrLfAsLf };

class Parser {
 public:
  class Exception : public Error {
   public:
    using Error::Error;
  };

  // Cursor over `length` bytes from `text`, standing on the first one; the element parser
  // reads their line ends as `lineEnds` says.
  Parser(const char* text, std::uint32_t length, LineEnds lineEnds = LineEnds::kAsIs);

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
  // Throws Exception with message + ": [" + the unread rest of the text + "]", the rest with
  // its CR LF pairs as LF under LineEnds::kCrLfAsLf.
  [[noreturn]] void fail(const std::string& message) const;

  // The character at the cursor: NUL at `end`.
  char peek() const { return current < end ? *current : '\0'; }

  const char* begin;
  const char* end;
  const char* current;
  LineEnds lineEnds;
};

}  // namespace Orlo
