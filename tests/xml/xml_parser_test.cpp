// The element parser: what it accepts and the tree it builds, every way it refuses a text
// and the message it gives, where it leaves the cursor, the nesting bound, and that a failed
// parse gives back everything it built.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tests/xml/test_support.h"
#include "xml/byte_string.h"
#include "xml/document_memory.h"
#include "xml/parser.h"
#include "xml/string_util.h"
#include "xml/xml_element.h"

namespace {

using namespace std::string_literals;
using Orlo::Parser;
using Orlo::XmlElement;
using XmlTest::describe;

// A text that has to parse, and the one-line form of its tree. The CR LF test further down reuses
// only `text`, so `tree` is checked just for the text as written here.
struct Accepted {
  const char* label;
  std::string text;
  std::string tree;  // describe() of the root read
};

// The row with NUL bytes needs the s suffix on its literals: converted from a plain literal, the
// string would end at the first NUL and the row would test a shorter text.
const Accepted kAccepted[] = {
    {"declaration, line end and empty root",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Runtime/>", "(Runtime)"},
    {"byte-order mark before the root", "\xEF\xBB\xBF<Runtime/>", "(Runtime)"},
    {"blank lines before the root", "\n\r\n  \t\n<Runtime/>", "(Runtime)"},
    {"text ends right after the start tag", "<Runtime>", "(Runtime)"},
    {"start tag with attribute ends the text", "<Runtime a='1'>", "(Runtime @a[1])"},
    {"comment before the root", "<!-- saved -->\n<Runtime/>", "(Runtime)"},
    {"document type before the root", "<!DOCTYPE Runtime>\n<Runtime/>", "(Runtime)"},
    {"several constructs before the root", "<?xml?><!--a--><?pi x?>\n<!--b--><r/>", "(r)"},
    {"comment between two children", "<r><a/><!-- c --><b/></r>", "(r (a) (b))"},
    {"processing instruction before a child", "<r><?pi data?><a/></r>", "(r (a))"},
    {"comment with '>' ends there", "<!-- a > b --><r/>", "(r)"},
    {"section ends at its first '>'", "<r><![CDATA[x]]><a/></r>", "(r (a))"},
    {"both kinds of quotes, document order", "<r b=\"1\" a='2' c=\"3\"/>", "(r @b[1] @a[2] @c[3])"},
    {"whitespace around '='", "<r a = \"1\"\tb\n=\r\n'2'/>", "(r @a[1] @b[2])"},
    {"two '=' characters", "<r a==\"1\"/>", "(r @a[1])"},
    {"only whitespace before the value", "<r a \"1\"/>", "(r @a[1])"},
    {"unquoted value is dropped", "<r a=1 b=\"2\"/>", "(r @b[2])"},
    {"bare name is dropped", "<r bare c=\"3\"/>", "(r @c[3])"},
    {"bare name before the end of the tag", "<r c=\"3\" bare>text</r>", "(r @c[3] \"text\")"},
    {"value without a name", "<r =\"v\"/>", "(r @[v])"},
    {"duplicate names are all kept", "<r a=\"1\" a=\"2\"/>", "(r @a[1] @a[2])"},
    {"prefixes of tag and attribute", "<p:a q:x=\"1\"></p:a>", "(p|a @q:x[1])"},
    {"tag name split at the first ':'", "<a:b:c/>", "(a|b:c)"},
    {"tag name ending in ':'", "<a:></a:>", "(a|)"},
    {"tag name beginning with ':'", "<:a/>", "(a)"},
    {"non-ASCII tag name", "<\xC3\xA9l\xC3\xA9ment/>", "(\xC3\xA9l\xC3\xA9ment)"},
    {"text is trimmed", "<r>  one two  </r>", "(r \"one two\")"},
    {"text trimmed of tabs, CRs and LFs", "<r>\r\n\t one\r\n two \t\r\n</r>",
     "(r \"one\r\n two\")"},
    {"whitespace-only text is empty", "<r> \r\n\t </r>", "(r)"},
    {"text after children is not kept", "<r>one<x/>two<y/>three</r>", "(r \"one\" (x) (y))"},
    {"entity references stay as written", "<r a=\"&amp;\">&amp;&#x41;</r>",
     "(r @a[&amp;] \"&amp;&#x41;\")"},
    {"markup characters inside quotes", "<r a=\"<b>/</b>\" c='/>'/>", "(r @a[<b>/</b>] @c[/>])"},
    {"other quote and line breaks inside a value", "<r a='x\"y' b=\"it's\" c=\"l1\r\nl2\"/>",
     "(r @a[x\"y] @b[it's] @c[l1\r\nl2])"},
    {"empty value", "<r a=\"\"/>", "(r @a[])"},
    {"whitespace inside the start tag", "<r\n\tx=\"1\"\r\n/>", "(r @x[1])"},
    {"space before '>' of the start tag", "<r >text</r>", "(r \"text\")"},
    {"close tag with a space before '>'", "<r><a></a ><b/></r >", "(r (a) (b))"},
    {"close tag with text after the space", "<r><a></a junk><b></b\tmore stuff></r>",
     "(r (a) (b))"},
    {"nested elements in order", "<r><a><b x='1'/><c/></a><d>t</d></r>",
     "(r (a (b @x[1]) (c)) (d \"t\"))"},
    {"written layout",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Runtime>\n    <kavix_enabled value=\"1\"/>\n"
     "    <selected_profile>Music</selected_profile>\n</Runtime>\n",
     "(Runtime (kavix_enabled @value[1]) (selected_profile \"Music\"))"},
    {"second element after the root is ignored", "<r/><second/>", "(r)"},
    {"stray text after the root is ignored", "<r></r> stray", "(r)"},
    {"unterminated tag after the root is ignored", "<r/><unterminated", "(r)"},
    {"lone '<' after the root is ignored", "<r></r><", "(r)"},
    {"NUL bytes in text and value", "<r a='x\0y'>a\0b</r>"s, "(r @a[x\0y] \"a\0b\")"s},
    {"parseText leaves CR LF in values", "<r a=\"1\r\n2\">x\r\ny</r>\r\n",
     "(r @a[1\r\n2] \"x\r\ny\")"},
};

TEST(XmlParserTest, AcceptsAndBuildsTree) {
  for (const Accepted& c : kAccepted) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<XmlElement> root;
    try {
      root.reset(XmlElement::parseText(c.text));
    } catch (const std::exception& e) {
      // root is still null at this point, so the row has to end before describe dereferences it.
      // The remaining rows still run.
      ADD_FAILURE() << "refused: " << e.what();
      continue;
    }
    EXPECT_EQ(describe(*root), c.tree);
  }
}

// Names the class that has to be thrown: Cursor stands for Parser::Exception, Element for
// XmlElement::Exception. Comparing messages alone would not notice a failure that moved from one
// class to the other.
enum class Raised { Cursor, Element };

struct Refused {
  const char* label;
  std::string text;
  Raised raised;
  std::string message;
};

// The brackets quote the text still unread, which is nothing at the end of the buffer. The table
// below copies this string while it is initialised, and objects of one file are initialised in the
// order of their definitions, so this one has to stay above it.
const std::string kPastEnd = "Parse past end of buffer: []";

// Messages are compared whole, so the quoted rest fixes where the cursor stopped: for "<r/ >" the
// '/' has been taken and " >" is left. In a close tag mismatch the prefix stands before the colon,
// so a name without one reads ":a". A row added here is also run by the CR LF test and by the test
// for leftover memory.
const Refused kRefused[] = {
    {"empty text", "", Raised::Cursor, kPastEnd},
    {"text without '<'", "no markup here\n", Raised::Cursor, kPastEnd},
    {"only a byte-order mark", "\xEF\xBB\xBF", Raised::Cursor, kPastEnd},
    {"text ends in '<'", "  <", Raised::Element, "problem parsing"},
    {"'<' followed by a digit", "<1a/>", Raised::Element, "problem parsing"},
    {"'<' followed by a space", "< a/>", Raised::Element, "problem parsing"},
    {"'<' followed by '-'", "<-a/>", Raised::Element, "problem parsing"},
    {"close tag where the root should be", "</r>", Raised::Element, "problem parsing"},
    {"comment as only content", "<r><!-- c --></r>", Raised::Element, "problem parsing"},
    {"comment after the last child", "<r><a/><!-- c --></r>", Raised::Element, "problem parsing"},
    {"child name begins with a digit", "<r>\n<1/></r>", Raised::Element, "problem parsing"},
    {"lone '<' inside the root", "<r><", Raised::Element, "problem parsing"},
    {"start tags of root and child only", "<Runtime><child>", Raised::Cursor, kPastEnd},
    {"nothing after a child", "<r><a/>", Raised::Cursor, kPastEnd},
    {"nothing after the text", "<r>text", Raised::Cursor, kPastEnd},
    {"ends inside the tag name", "<Runtime", Raised::Cursor, kPastEnd},
    {"ends inside an attribute name", "<r attr", Raised::Cursor, kPastEnd},
    {"ends after an attribute name and '='", "<r a=", Raised::Cursor, kPastEnd},
    {"ends inside a quoted value", "<r a=\"1/>", Raised::Cursor, kPastEnd},
    {"value opened with one quote, closed with the other", "<r a='1\"/>", Raised::Cursor, kPastEnd},
    {"ends after a value", "<r a=\"1\"", Raised::Cursor, kPastEnd},
    {"ends after the '/' of an empty-element tag", "<r/", Raised::Cursor, kPastEnd},
    {"'/' then space then '>'", "<r/ >", Raised::Cursor, "Skipping wrong character: [ >]"},
    {"'/' then another character", "<r a='1'/x>rest", Raised::Cursor,
     "Skipping wrong character: [x>rest]"},
    {"'<?' without further '?'", "<?xml version", Raised::Cursor, kPastEnd},
    {"ends after the closing '?'", "<?xml?", Raised::Cursor, kPastEnd},
    {"closing '?' not followed by '>'", "<?xml? ><r/>", Raised::Cursor,
     "Skipping wrong character: [ ><r/>]"},
    {"'?' construct inside an element", "<r><?pi?x><a/></r>", Raised::Cursor,
     "Skipping wrong character: [x><a/></r>]"},
    {"nothing after a '?' construct", "<?xml version=\"1.0\"?>\n", Raised::Cursor, kPastEnd},
    {"'<!' without '>'", "<!-- never closed", Raised::Cursor, kPastEnd},
    {"nothing after a '!' construct", "<!-- c -->", Raised::Cursor, kPastEnd},
    {"ends inside the close tag name", "<r></r", Raised::Cursor, kPastEnd},
    {"close tag of another name", "<a></b>", Raised::Element,
     "expecting close tag for :a, but found :b"},
    {"close tag of another prefix", "<x:a></y:a>", Raised::Element,
     "expecting close tag for x:a, but found y:a"},
    {"close tag of another local name", "<x:a></x:b>", Raised::Element,
     "expecting close tag for x:a, but found x:b"},
    {"close tag with a prefix the start tag lacks", "<a></x:a>", Raised::Element,
     "expecting close tag for :a, but found x:a"},
    {"close tag differing in letter case", "<Runtime></runtime>", Raised::Element,
     "expecting close tag for :Runtime, but found :runtime"},
    {"child closed by another name", "<r>\n    <a>t</b>\n</r>", Raised::Element,
     "expecting close tag for :a, but found :b"},
    {"'<' followed by '<'", "<<r/>", Raised::Element, "problem parsing"},
};

TEST(XmlParserTest, RefusesWithExactMessage) {
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(c.label);
    std::string message;
    // Both flags stay false when the text is accepted or when some other exception arrives. Each
    // row expects exactly one of them to be true, so neither case can pass unnoticed.
    bool cursor = false;
    bool element = false;
    try {
      delete XmlElement::parseText(c.text);
    } catch (const Parser::Exception& e) {
      cursor = true;
      message = e.what();
    } catch (const XmlElement::Exception& e) {
      element = true;
      message = e.what();
    } catch (const std::exception& e) {
      // Neither expected class: the message is kept only so that the failed checks show what was
      // thrown.
      message = e.what();
    }
    EXPECT_EQ(cursor, c.raised == Raised::Cursor);
    EXPECT_EQ(element, c.raised == Raised::Element);
    EXPECT_EQ(message, c.message);
  }
}

// What a parse makes of `text`: the tree, or which exception it raised and its message.
template <typename Parse>
std::string outcomeOf(Parse&& parse) {
  // The parse comes in as a callable so that it runs inside this try. The two prefixes keep equal
  // messages of different classes apart, and a description starts with '(', so a tree cannot be
  // mistaken for a failure. Exceptions of other types pass through to the test.
  try {
    std::unique_ptr<XmlElement> root(parse());
    return describe(*root);
  } catch (const Parser::Exception& e) {
    return "cursor: "s + e.what();
  } catch (const XmlElement::Exception& e) {
    return "element: "s + e.what();
  }
}

// Every line feed of `text` as CR LF, and a few lone CRs and CR CR LF runs beside them.
std::string withCrLf(const std::string& text) {
  std::string bytes;
  // A CR already in the text is copied as it is, so "a\r\nb" becomes "a\r\r\nb". That is how rows
  // already written with CR LF come to exercise a CR standing before a pair.
  for (const char ch : text) bytes += ch == '\n' ? "\r\n"s : std::string(1, ch);
  return bytes;
}

// Reading a file's bytes in one pass, each CR LF pair as LF, builds what parsing their
// normalised copy builds, and refuses with the same message, for every accepted and refused
// text, with its line feeds as written and as CR LF.
TEST(XmlParserTest, CrLfAsLfReadsAsTheNormalisedCopy) {
  std::vector<std::string> texts;
  for (const Accepted& c : kAccepted) texts.push_back(c.text);
  for (const Refused& c : kRefused) texts.push_back(c.text);
  // Line ends in places where the tables have few: two CRs before one LF, a lone CR before a quote
  // or a '<', a value that is nothing but a pair, a text that stops right after a pair, and pairs
  // behind '/' or '?', where a '>' is required.
  const std::string extra[] = {
      "<r a=\"1\r\r\n2\r\">x\r\r\ny\r</r>",
      "<r a=\"\r\n\"/>",
      "<r>\r\n\r\n  x\r\n\r\n</r>",
      "<r a='\r\n",
      "<r\r\n/\r\n>",
      "<r>\r\n</r\r\n",
      "<?pi\r\n?\r\n><r/>",
      "<r><a>t\r\n</b>\r\n</r>",
  };
  texts.insert(texts.end(), std::begin(extra), std::end(extra));
  for (const std::string& text : texts) {
    // The braces make a temporary list of two strings that lives until the loop ends, so the
    // reference stays valid in the body.
    for (const std::string& bytes : {text, withCrLf(text)}) {
      SCOPED_TRACE(bytes);
      const std::string normalised = Orlo::StringUtil::normalizeLineEnds(bytes);
      // The left side converts pairs while it reads, the right side reads text converted
      // beforehand. Some messages quote the unread rest, so refusals agree only if that quotation
      // is converted too.
      EXPECT_EQ(outcomeOf([&] { return XmlElement::parseText(bytes, Orlo::LineEnds::kCrLfAsLf); }),
                outcomeOf([&] { return XmlElement::parseText(normalised); }));
    }
  }
}

// Everything a refused parse built is given back.
TEST(XmlParserTest, RefusedParseKeepsNothing) {
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(c.label);
    // Taken after SCOPED_TRACE, whose own storage then counts on both sides of the comparison.
    const long before = XmlTest::liveAllocations();
    try {
      delete XmlElement::parseText(c.text);
    } catch (const std::exception&) {
    }
    // Checked after the handler has ended, because the caught exception lives until then and its
    // message may hold a heap block.
    EXPECT_EQ(XmlTest::liveAllocations(), before);
  }
}

// Running out of memory at any point of a parse raises the allocation failure and leaves
// nothing behind.
TEST(XmlParserTest, OutOfMemoryAnywhereKeepsNothing) {
  // Without pooling (sanitizer builds) every block is a heap block: fewer endpoints make as
  // many allocations.
  const int endpoints = Orlo::DocumentMemory::pooled() ? 3000 : 300;
  std::string wide = "<Runtime>\n    <peripheral>\n";
  for (int i = 0; i < endpoints; ++i) {
    wide += "        <endpoint guid=\"{0.0.0.00000000}.{" + std::to_string(i) +
            "}\" tuning_file=\"tunings/ep" + std::to_string(i) + ".xml\"/>\n";
  }
  wide += "    </peripheral>\n</Runtime>\n";
  struct Case {
    std::string text;
    long leastAllocations;  // heap blocks the parse needs at least
  };
  const Case cases[] = {
      // The document memory and its first chunk.
      {"<?xml version=\"1.0\"?>\n<Runtime a=\"1\">text\n    <profile type=\"music\">\n"
       "        <bass value=\"a rather long value that is kept on the heap\"/>\n"
       "    </profile>\n    <peripheral><endpoint guid=\"{1}\" tuning_file=\"t\"/></peripheral>\n"
       "</Runtime>\n",
       2},
      // A wide tree: the memory, its root, the open elements and the ranges of its chunks
      // (its first chunk is a mapping of the system's; without pooling, a block each).
      {wide, 10},
  };
  for (const Case& c : cases) {
    // Ends as the number of allocations the parse makes: with two of them, failing number 0 and
    // number 1 raises, run 2 goes through, and the loop stops with failAt at 2.
    long failAt = 0;
    for (;; ++failAt) {
      SCOPED_TRACE("allocation " + std::to_string(failAt) + " fails");
      // Bounds the loop in case the parse raises every time and never reaches the run that
      // succeeds.
      ASSERT_LT(failAt, 10000);
      const long before = XmlTest::liveAllocations();
      // Armed only after the trace and the baseline are in place, since an allocation made by the
      // test itself would use up the countdown meant for the parse.
      XmlTest::failAllocationAfter(failAt);
      bool raised = false;
      try {
        delete XmlElement::parseText(c.text);
      } catch (const std::bad_alloc&) {
        raised = true;
      }
      // Has to be read before the injection is turned off: disarming also clears the pending
      // state, and every run would then look as if its failure had been reached.
      const bool reached = !XmlTest::allocationFailurePending();
      // Comes before the checks because reporting a failed check allocates, and could itself hit a
      // countdown still running.
      XmlTest::failAllocationAfter(-1);
      EXPECT_EQ(XmlTest::liveAllocations(), before);
      if (!raised) {
        // When the parse succeeds, the countdown must still be pending, as the parse asked for no
        // more than failAt blocks. If it was reached all the same, a failed allocation was
        // swallowed on the way.
        EXPECT_FALSE(reached) << "an allocation failed but the parse went on";
        break;
      }
      EXPECT_TRUE(reached);
    }
    // Guards the test itself: if allocations stopped going through the counted operators, the very
    // first run would succeed and nothing would have been tried.
    EXPECT_GE(failAt, c.leastAllocations);
  }
}

// parse leaves the cursor after the element: after "/>", or after the close tag's delimiter
// and the whitespace behind it.
TEST(XmlParserTest, LeavesCursorAfterTheElement) {
  struct Case {
    std::string text;
    std::string rest;  // unread after the first element
    std::string tree;
  };
  // An empty-element tag leaves the spaces behind it unread, while a close tag takes them. The
  // delimiter of a close tag may be a space instead of '>': in "</a  junk>" the first space ends
  // the name, the second is skipped as whitespace, and "junk>" remains. In "</a\n>" the line feed
  // is the delimiter, so the '>' stays unread.
  const Case cases[] = {
      {"<a/>  <b/>", "  <b/>", "(a)"},
      {"<a></a> \r\n <b/>", "<b/>", "(a)"},
      {"<a></a>", "", "(a)"},
      {"<a><c/></a  junk><b/>", "junk><b/>", "(a (c))"},
      {"<a x='1'>t</a\n>\t<b/>", ">\t<b/>", "(a @x[1] \"t\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parser parser(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
    XmlElement first(parser);
    EXPECT_EQ(describe(first), c.tree);
    // current and end bound a half-open range, so a cursor at the end gives an empty string.
    EXPECT_EQ(std::string(parser.current, parser.end), c.rest);
  }
}

// Elements can be read one after another from the same cursor.
TEST(XmlParserTest, ReadsSuccessiveElementsFromOneCursor) {
  const std::string text = "<a x='1'/>\n<b>t</b>\n<c><d/></c>";
  Parser parser(text.data(), static_cast<std::uint32_t>(text.size()));
  XmlElement a(parser);
  // Starts without a name, so that the name and text found below can only come from parse. The
  // elements before and after it use the parsing constructor, which shows that both ways in
  // continue from the same cursor.
  XmlElement b("", "");
  b.parse(parser);
  XmlElement c(parser);
  EXPECT_EQ(describe(a), "(a @x[1])");
  EXPECT_EQ(describe(b), "(b \"t\")");
  EXPECT_EQ(describe(c), "(c (d))");
  // Nothing is left over: the last close tag ends the text, so the cursor has to stand exactly at
  // its end.
  EXPECT_EQ(parser.current, parser.end);
}

// All start tags come first and then all close tags, which makes one chain: nested(2) is
// "<e><e></e></e>".
std::string nested(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) {
    text += "<e>";
  }
  for (int i = 0; i < levels; ++i) {
    text += "</e>";
  }
  return text;
}

// Follows first children only, which is enough for a chain, and counts the root as 1, so nested(3)
// gives 3. It loops rather than recursing, so the depth of the tree costs no stack.
int depthOf(const XmlElement& root) {
  int depth = 1;
  for (const XmlElement* e = &root; !e->children.empty(); e = e->children.front()) {
    ++depth;
  }
  return depth;
}

TEST(XmlParserTest, ReadsNestingUpToTheBound) {
  // The deepest text that still has to be accepted; measuring the tree also shows that no level
  // was dropped.
  std::unique_ptr<XmlElement> root(XmlElement::parseText(nested(XmlElement::kMaxDepth)));
  EXPECT_EQ(depthOf(*root), XmlElement::kMaxDepth);
}

// Built from the constant, so the expected message follows a change of the bound.
const std::string kTooDeep =
    "elements nested deeper than " + std::to_string(XmlElement::kMaxDepth) + " levels";

// A file nested deeper than the bound is refused with the parser's own failure, not by
// exhausting the stack, and leaves nothing behind.
TEST(XmlParserTest, RefusesNestingBeyondTheBound) {
  struct Case {
    const char* label;
    std::string text;
  };
  // The first row is the nearest refused depth, the other two lie far beyond it. The unclosed one
  // also ends too early, yet the depth message is expected, so the bound has to be enforced while
  // start tags are being read and not once the elements close.
  const Case cases[] = {
      {"one level too deep", nested(XmlElement::kMaxDepth + 1)},
      {"100000 levels, closed", nested(100000)},
      {"100000 start tags, never closed",
       [] {
         // The attribute gives each open level a record of its own, so the refusal has more than
         // bare elements to give back.
         std::string text;
         for (int i = 0; i < 100000; ++i) {
           text += "<e a='1'>\n";
         }
         return text;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const long before = XmlTest::liveAllocations();
    try {
      delete XmlElement::parseText(c.text);
      // Records the failure without leaving the row, so the count below is still compared.
      ADD_FAILURE() << "accepted";
    } catch (const XmlElement::Exception& e) {
      EXPECT_EQ(std::string(e.what()), kTooDeep);
    }
    EXPECT_EQ(XmlTest::liveAllocations(), before);
  }
}

// The bound also holds for a subtree read through the public constructor.
TEST(XmlParserTest, BoundCountsFromTheElementBeingRead) {
  const std::string text = "<outer>" + nested(XmlElement::kMaxDepth) + "</outer>";
  Parser parser(text.data(), static_cast<std::uint32_t>(text.size()));
  // 7 is the length of "<outer>", so the cursor stands on the first "<e>" and the element read
  // from there has kMaxDepth levels, itself included.
  parser.seek(text.data() + 7);
  XmlElement inner(parser);
  EXPECT_EQ(depthOf(inner), XmlElement::kMaxDepth);
  // Read from the start, the same text has "outer" as one level more, which takes it past the
  // bound. The parse throws before delete has a pointer to work on.
  EXPECT_THROW(delete XmlElement::parseText(text), XmlElement::Exception);
}

// Address space of `size` bytes that cannot be read: a parse that reads a byte of it faults.
class UnreadableBytes {
 public:
  // Takes address space but no storage, so a range of 2 GiB costs next to nothing. A failed
  // reservation is not thrown but leaves data() null, and the user has to check for that.
  explicit UnreadableBytes(std::size_t size) : size_(size) {
#if defined(_WIN32)
    // Reserved and not committed: the pages have no memory behind them, and touching one is an
    // access violation.
    void* bytes = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
#else
    void* bytes =
        mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null; converting it leaves one value to
    // test for on both platforms.
    if (bytes == MAP_FAILED) bytes = nullptr;
#endif
    bytes_ = static_cast<const char*>(bytes);
  }
  ~UnreadableBytes() {
    if (bytes_ == nullptr) return;
#if defined(_WIN32)
    // MEM_RELEASE demands a size of 0 and the address VirtualAlloc returned, and frees the whole
    // reservation.
    VirtualFree(const_cast<char*>(bytes_), 0, MEM_RELEASE);
#else
    // munmap, unlike VirtualFree, has to be told the length, which is why the size is stored.
    munmap(const_cast<char*>(bytes_), size_);
#endif
  }
  // A copy would release the same address range a second time.
  UnreadableBytes(const UnreadableBytes&) = delete;
  UnreadableBytes& operator=(const UnreadableBytes&) = delete;

  const char* data() const {
    return bytes_;
  }
  std::size_t size() const {
    return size_;
  }

 private:
  const char* bytes_ = nullptr;
  std::size_t size_;
};

// A text of 2 GiB or more is refused whole, before a byte of it is read: a string viewed in
// it could be longer than a ByteString holds. Every way in refuses it with the same message,
// the cursor and the element being read left as they were.
TEST(XmlParserTest, RefusesATextOf2GiBUnread) {
  // One byte beyond the longest ByteString, so the smallest size that has to be refused. Code that
  // looked at even the first byte would crash the test rather than fail a check.
  const UnreadableBytes text(Orlo::ByteString::kMaxSize + 1);
  ASSERT_NE(text.data(), nullptr);
  const std::string message = "text of 2 GiB or more cannot be parsed";
  try {
    delete XmlElement::parseText(std::string_view(text.data(), text.size()));
    ADD_FAILURE() << "parseText read a text of 2 GiB";
  } catch (const XmlElement::Exception& e) {
    EXPECT_EQ(e.what(), message);
  }
  // 2 GiB is 2147483648, which still fits in the 32 bits of the cast, so the parser is given the
  // full length and not a shortened one.
  Parser parser(text.data(), static_cast<std::uint32_t>(text.size()));
  try {
    // When the constructor throws, the language returns the storage taken by new, and delete is
    // not reached.
    delete new XmlElement(parser);
    ADD_FAILURE() << "a cursor over 2 GiB was read into a new element";
  } catch (const XmlElement::Exception& e) {
    EXPECT_EQ(e.what(), message);
  }
  // The cursor is used again below. Had it moved, less text would be left and the second attempt
  // might fall under the limit.
  EXPECT_EQ(parser.current, text.data());
  // Has a name before the parse, so the last check can tell an element left alone from one that
  // was cleared or partly filled.
  std::unique_ptr<XmlElement> root(XmlElement::newDocument("kept"));
  try {
    root->parse(parser);
    ADD_FAILURE() << "a cursor over 2 GiB was read into a document";
  } catch (const XmlElement::Exception& e) {
    EXPECT_EQ(e.what(), message);
  }
  EXPECT_EQ(parser.current, text.data());
  EXPECT_EQ(XmlTest::describe(*root), "(kept)");
}

// What parseFile makes of a file: the tree it reads, or the exception it raises and its
// message.
TEST(XmlParserTest, ParseFileReadsOrRefusesEachFile) {
  // kUnopenable stands for StringUtil::Exception and kUnparsable for Parser::Exception. An
  // XmlElement::Exception is expected by no row and is not caught below, so it would end the test
  // as a failure.
  enum class Outcome { kTree, kUnopenable, kUnparsable };
  struct Case {
    const char* label;
    std::string path;
    Outcome outcome;
    std::string result;  // describe() of the tree, or the exception's message
  };
  XmlTest::TestFolder folder;
  // The folder is new and empty, so there is nothing to open under this name. The path is kept
  // because the expected message quotes it.
  const std::string missing = folder.file("missing.xml");
  auto data = [](const char* name) { return XmlTest::utf8(XmlTest::dataFolder() / name); };
  const Case cases[] = {
      {"a missing file names the path", missing, Outcome::kUnopenable,
       "unable to open file '" + missing + "'"},
      {"an empty file fails past the end", data("empty.xml"), Outcome::kUnparsable,
       "Parse past end of buffer: []"},
      {"a byte order mark is skipped", data("bom_runtime.xml"), Outcome::kTree,
       "(Runtime (kavix_enabled @value[1]))"},
      {"a truncated file is refused", data("truncated.xml"), Outcome::kUnparsable,
       "Parse past end of buffer: []"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      std::unique_ptr<XmlElement> root(XmlElement::parseFile(c.path));
      // Being an ASSERT, this leaves the whole test when a row that should be refused is read; the
      // tree is still freed by its unique_ptr.
      ASSERT_EQ(c.outcome, Outcome::kTree) << "the file was read";
      EXPECT_EQ(describe(*root), c.result);
    } catch (const Orlo::StringUtil::Exception& e) {
      EXPECT_EQ(c.outcome, Outcome::kUnopenable);
      EXPECT_EQ(std::string(e.what()), c.result);
    } catch (const Parser::Exception& e) {
      EXPECT_EQ(c.outcome, Outcome::kUnparsable);
      EXPECT_EQ(std::string(e.what()), c.result);
    }
  }
}

TEST(XmlParserTest, ExceptionIsStandardAndCopiesItsMessage) {
  static_assert(std::is_base_of_v<std::exception, XmlElement::Exception>);
  XmlElement::Exception original("problem parsing");
  XmlElement::Exception copy = original;
  // Read through the base class, as a general handler would do, so what() has to be found by
  // virtual dispatch and must return the text held by the copy.
  const std::exception& base = copy;
  EXPECT_STREQ(base.what(), "problem parsing");
}

}  // namespace
