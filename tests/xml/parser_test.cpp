// The parser cursor: each move's result and where it leaves the cursor, and the message of
// every failure, which ends with the unread rest of the text.
#include "xml/parser.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <type_traits>

namespace {

using Orlo::Parser;

// The brackets are empty because the cursor is at the end of the text whenever this failure is
// raised. That also holds for a search that started earlier: skipTo('<') over "abc" from 0 fails
// with the cursor at 3, so nothing is left to quote.
const std::string kPastEnd = "Parse past end of buffer: []";

// Each value selects one call in the switch of MovesAndTheirFailures. A value without a case there
// would make no call and leave the result at -1.
enum class Move { Advance, Expect, SkipTo, SkipToAny, SkipWhile };

// One row of the table: where the cursor starts, one move, and everything that can be seen
// afterwards. The text is a std::string so that a row can hold a NUL byte, given with an explicit
// length as in std::string("aa\0a", 4).
struct MoveCase {
  const char* label;
  std::string text;
  std::size_t start;  // offset of the cursor before the move
  Move move;
  // Expect and SkipTo get only the first character. SkipToAny and SkipWhile get the whole argument
  // through c_str(), so a set ends at its first NUL and cannot contain one. Advance ignores it.
  std::string argument;  // the character (Expect, SkipTo) or the set
  long result;           // offset returned; -1 for none (Advance, or a failure)
  std::size_t after;     // offset of the cursor after the move
  std::string failure;   // what() of the failure; empty when the move succeeds
};

// The rows fix three ways of leaving the cursor. A refused expect does not move it, a skipTo or
// skipToAny without a match leaves it at the end, and skipWhile raises no failure, even at the end
// or with an empty set. Offsets count bytes, not characters: in "a\xC3\xA9" the byte \xA9 is found
// at 2, inside a two-byte sequence. The NUL that ends a set is not a member of it, so skipToAny
// runs over a NUL in the text to the '>' at 3, and skipWhile("a") stops on one at 2.
const MoveCase kMoves[] = {
    // An empty text.
    {"advance over empty text", "", 0, Move::Advance, "", -1, 0, kPastEnd},
    {"expect in empty text", "", 0, Move::Expect, "<", -1, 0, kPastEnd},
    {"skipTo in empty text", "", 0, Move::SkipTo, "<", -1, 0, kPastEnd},
    {"skipToAny in empty text", "", 0, Move::SkipToAny, "\t\r\n >", -1, 0, kPastEnd},
    {"skipWhile in empty text", "", 0, Move::SkipWhile, "\t\r\n ", 0, 0, ""},
    // advance
    {"advance steps one", "ab", 0, Move::Advance, "", -1, 1, ""},
    {"advance may reach end", "ab", 1, Move::Advance, "", -1, 2, ""},
    {"advance at end", "ab", 2, Move::Advance, "", -1, 2, kPastEnd},
    // expect
    {"expect wrong character", "x>", 0, Move::Expect, ">", -1, 0, "Skipping wrong character: [x>]"},
    {"expect wrong character mid text", "<a x>", 3, Move::Expect, "=", -1, 3,
     "Skipping wrong character: [x>]"},
    {"expect the character", "a<b", 1, Move::Expect, "<", 2, 2, ""},
    {"expect the last character", "a>", 1, Move::Expect, ">", 2, 2, ""},
    {"expect at end", "ab", 2, Move::Expect, "b", -1, 2, kPastEnd},
    {"expect is case-sensitive", "A", 0, Move::Expect, "a", -1, 0, "Skipping wrong character: [A]"},
    // skipTo
    {"skipTo already there", "a<b", 1, Move::SkipTo, "<", 1, 1, ""},
    {"skipTo forward", "abc<d<", 0, Move::SkipTo, "<", 3, 3, ""},
    {"skipTo does not look back", "<ab", 1, Move::SkipTo, "<", -1, 3, kPastEnd},
    {"skipTo without match", "abc", 0, Move::SkipTo, "<", -1, 3, kPastEnd},
    {"skipTo at end", "abc", 3, Move::SkipTo, "<", -1, 3, kPastEnd},
    {"skipTo a byte above 0x7F", "a\xC3\xA9", 0, Move::SkipTo, "\xA9", 2, 2, ""},
    // skipToAny
    {"skipToAny finds '>'", "ab>c", 0, Move::SkipToAny, "\t\r\n >", 2, 2, ""},
    {"skipToAny finds space", "ab c", 0, Move::SkipToAny, "\t\r\n >", 2, 2, ""},
    {"skipToAny finds tab", "a\tb", 0, Move::SkipToAny, "\t\r\n >", 1, 1, ""},
    {"skipToAny finds CR", "a\rb", 0, Move::SkipToAny, "\t\r\n >", 1, 1, ""},
    {"skipToAny already there", "a=b", 1, Move::SkipToAny, "\t\r\n =/>", 1, 1, ""},
    {"skipToAny finds tag end", "Runtime/>", 0, Move::SkipToAny, "\t\r\n />", 7, 7, ""},
    {"skipToAny without match", "abc", 0, Move::SkipToAny, "\t\r\n >", -1, 3, kPastEnd},
    {"skipToAny with empty set", "a b>", 0, Move::SkipToAny, "", -1, 4, kPastEnd},
    {"skipToAny passes NUL", std::string("a\0b>", 4), 0, Move::SkipToAny, "\t\r\n >", 3, 3, ""},
    {"skipToAny passes bytes above 0x7F", "\xC3\xA9>", 0, Move::SkipToAny, "\t\r\n >", 2, 2, ""},
    // skipWhile
    {"skipWhile to end", "  \n", 0, Move::SkipWhile, "\t\r\n ", 3, 3, ""},
    {"skipWhile stops at first other", " \t\r\nx ", 0, Move::SkipWhile, "\t\r\n ", 4, 4, ""},
    {"skipWhile over nothing", "x ", 0, Move::SkipWhile, "\t\r\n ", 0, 0, ""},
    {"skipWhile at end", "ab", 2, Move::SkipWhile, "\t\r\n ", 2, 2, ""},
    {"skipWhile with empty set", "abc", 0, Move::SkipWhile, "", 0, 0, ""},
    {"skipWhile over mixed '=' and spaces", " = = \"v\"", 0, Move::SkipWhile, "\t\r\n =", 5, 5, ""},
    {"skipWhile stops on NUL", std::string("aa\0a", 4), 0, Move::SkipWhile, "a", 2, 2, ""},
};

// A null pointer becomes -2 because -1 already means that nothing was returned. A move that
// returned null by mistake therefore matches no row.
long offsetOf(const Parser& parser, const char* position) {
  return position == nullptr ? -2 : static_cast<long>(position - parser.begin);
}

TEST(ParserTest, MovesAndTheirFailures) {
  for (const MoveCase& c : kMoves) {
    SCOPED_TRACE(c.label);
    // The parser points into c.text itself, as the check of begin below shows, so the string must
    // outlive the parser. Here the table owns it.
    Parser parser(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
    parser.seek(parser.begin + c.start);
    // Keeps -1 when the move is advance, which gives no position, and when a move throws, since
    // the assignment is then not reached.
    long result = -1;
    std::string failure;
    try {
      switch (c.move) {
        case Move::Advance:
          parser.advance();
          break;
        case Move::Expect:
          result = offsetOf(parser, parser.expect(c.argument[0]));
          break;
        case Move::SkipTo:
          result = offsetOf(parser, parser.skipTo(c.argument[0]));
          break;
        case Move::SkipToAny:
          result = offsetOf(parser, parser.skipToAny(c.argument.c_str()));
          break;
        case Move::SkipWhile:
          result = offsetOf(parser, parser.skipWhile(c.argument.c_str()));
          break;
      }
    } catch (const Parser::Exception& e) {
      // Only Parser::Exception is caught here. Another exception type leaves the loop and fails
      // the test instead of being compared as a message.
      failure = e.what();
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(result, c.result);
    // Checked after failures too, so the table also fixes the position from which a caller can go
    // on once it has caught the exception.
    EXPECT_EQ(parser.current - parser.begin, static_cast<long>(c.after));
    // A move may change current only. Both bounds must still be those of the text, or the offsets
    // above would be measured from a wrong origin.
    EXPECT_EQ(parser.begin, c.text.data());
    EXPECT_EQ(parser.end, c.text.data() + c.text.size());
  }
}

TEST(ParserTest, StartsOnFirstCharacter) {
  const std::string text = "<Runtime/>";
  Parser parser(text.data(), static_cast<std::uint32_t>(text.size()));
  EXPECT_EQ(parser.begin, text.data());
  EXPECT_EQ(parser.current, text.data());
  EXPECT_EQ(parser.end, text.data() + text.size());
  EXPECT_EQ(parser.peek(), '<');
}

TEST(ParserTest, SeekGoesExactlyThereAndNullRewinds) {
  const std::string text = "abcdef";
  Parser parser(text.data(), static_cast<std::uint32_t>(text.size()));
  parser.seek(text.data() + 4);
  EXPECT_EQ(parser.current, text.data() + 4);
  EXPECT_EQ(parser.peek(), 'e');
  // Seeking works backwards as well, here from offset 4 to 1.
  parser.seek(text.data() + 1);
  EXPECT_EQ(parser.current, text.data() + 1);
  // The end is a valid target, although no character is there; peek answers '\0' instead of
  // throwing.
  parser.seek(parser.end);
  EXPECT_EQ(parser.peek(), '\0');
  parser.seek(nullptr);
  EXPECT_EQ(parser.current, parser.begin);
}

// The cursor ends where its length says, even when the string goes on.
TEST(ParserTest, SeesOnlyItsLength) {
  // The '<' at offset 2 lies just outside the length of 2 given to the parser. Because the set
  // below includes '<', a cursor that ran on would return offset 3 instead of 2.
  const std::string text = "ab<";
  Parser parser(text.data(), 2);
  EXPECT_EQ(parser.skipWhile("ab<"), text.data() + 2);
  // The byte in memory at this position is '<', so '\0' can only come from a check against the
  // end.
  EXPECT_EQ(parser.peek(), '\0');
  parser.seek(nullptr);
  try {
    parser.skipTo('<');
    FAIL() << "skipTo found a '<' beyond the length";
  } catch (const Parser::Exception& e) {
    EXPECT_STREQ(e.what(), "Parse past end of buffer: []");
  }
  EXPECT_EQ(parser.current, text.data() + 2);
}

TEST(ParserTest, FailQuotesTheUnreadRest) {
  const std::string text = "<a>rest of it";
  Parser parser(text.data(), static_cast<std::uint32_t>(text.size()));
  parser.seek(text.data() + 3);
  struct Case {
    std::size_t at;
    std::string message;
    std::string expected;
  };
  // The message is put in front of ": [" unchanged, so an empty one still gives ": [<a>rest of
  // it]". At the end of the text the brackets stay but are empty.
  const Case cases[] = {
      {3, "my message", "my message: [rest of it]"},
      {0, "", ": [<a>rest of it]"},
      {text.size(), "at the end", "at the end: []"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    parser.seek(text.data() + c.at);
    try {
      parser.fail(c.message);
      // Reached only when fail comes back to its caller instead of throwing.
      FAIL() << "fail returned";
    } catch (const Parser::Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
    EXPECT_EQ(parser.current, text.data() + c.at);
  }
}

TEST(ParserTest, LongRemainderIsQuotedWhole) {
  // The text has 100001 characters and expect refuses the first, so the message must carry all of
  // them: 27 characters before the text, the text and the closing bracket, 100029 in all. A
  // message built in a fixed-size buffer would be cut.
  const std::string text = "x" + std::string(100000, 'y');
  Parser parser(text.data(), static_cast<std::uint32_t>(text.size()));
  try {
    parser.expect('<');
    FAIL() << "expect passed over a wrong character";
  } catch (const Parser::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Skipping wrong character: [" + text + "]");
  }
}

TEST(ParserTest, ExceptionIsStandardAndCopiesItsMessage) {
  static_assert(std::is_base_of_v<std::exception, Parser::Exception>);
  static_assert(std::is_copy_constructible_v<Parser::Exception>);
  Parser::Exception original("first message");
  Parser::Exception copy = original;
  EXPECT_STREQ(copy.what(), "first message");
  EXPECT_STREQ(original.what(), "first message");
  // Handlers that catch std::exception must see the same message, so what() has to work through
  // the base class.
  const std::exception& base = copy;
  EXPECT_STREQ(base.what(), "first message");
}

}  // namespace
