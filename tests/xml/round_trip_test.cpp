// A written tree read back is the same tree: through text, through files with LF or CR LF
// line ends, and for exactly the names and values that the writability checks accept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/xml/test_support.h"
#include "writable_names.h"
#include "xml/string_util.h"
#include "xml/xml_element.h"

namespace {

using Orlo::XmlElement;
using XmlTest::describe;
using XmlTest::element;

// The writer's text has no declaration, so tests put this one in front. Reading drops it again,
// which is why it has to be added once more before a rewritten tree is compared with the file's
// text.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Builds a new tree on each call, and the caller owns it. Its values hold what a writer must treat
// with care: '&', '<', '>', both quote characters, backslashes and bytes above 0x7F.
XmlElement* runtimeDocument() {
  return element(
      "Runtime", {},
      {element("kavix_enabled", {{"value", "1"}}),
       element("selected_profile", {{"value", "Music"}}),
       element("system_id", {{"value", "{8F2A-11}"}}),
       element("profile", {{"type", "music"}},
               {element("equalizer", {{"value", "on"}, {"preset", "Rock & Roll <live>"}}),
                element("bass", {{"value", "-3"}})}),
       element("profile", {{"type", "movie"}}, {element("equalizer", {{"value", "off"}})}),
       element("peripheral", {},
               {element("endpoint", {{"guid", "{0.0.0.00000000}.{a1}"},
                                     {"tuning_file", "C:\\Tunings\\Headset \"Pro\".bin"}}),
                element("endpoint", {{"guid", "{0.0.0.00000000}.{b2}"},
                                     {"tuning_file", "/opt/t\xC3\xBCning/it's.bin"}})})});
}

// Holds a function instead of a finished tree, so each test builds and frees its own copy. A plain
// function pointer is enough because the lambdas below capture nothing.
struct Tree {
  const char* label;
  XmlElement* (*build)();
};

const Tree kTrees[] = {
    {"runtime document", runtimeDocument},
    {"empty root", [] { return element("Runtime"); }},
    {"values with either quote character",
     [] {
       return element("e", {{"dq", "say \"hi\""},
                            {"only", "\""},
                            {"ap", "it's"},
                            {"both-apart", "'"},
                            {"plain", "x"}});
     }},
    {"values with markup, spaces, tabs and line feeds",
     [] {
       // The value "&amp; ..." already looks escaped. Its '&' must be escaped again when written,
       // or it would read back as a bare "&". Outer spaces, tabs and line feeds must come back
       // unchanged as well.
       return element("e", {{"markup", "&amp; <a href=\"x\"/> &lt;"},
                            {"spaces", "  padded  "},
                            {"tab", "a\tb"},
                            {"lines", "first\nsecond\n"},
                            {"empty", ""}});
     }},
    {"attribute names with colon, digits and no name",
     [] {
       // The name "q:x" stands here twice, with the values 1 and 4, and one attribute has an empty
       // name. A reader that merged equal names or refused an empty one would break this case.
       return element("e", {{"q:x", "1"}, {"1st", "2"}, {"", "3"}, {"q:x", "4"}});
     }},
    {"texts beside children",
     [] {
       return element("r", {}, {element("a", {}, {}, "one  two"), element("b", {{"k", "v"}})},
                      "root & text >");
     }},
    {"non-ASCII names, values and texts",
     [] {
       return element("\xC3\xA9l\xC3\xA9ment", {{"cl\xC3\xA9", "\xE8\xA8\xAD\xE5\xAE\x9A"}},
                      {element("\xF0\x9F\x98\x80", {}, {}, "\xD0\xBD\xD0\xB0")});
     }},
    {"nesting up to the bound",
     [] {
       // The depth is taken from kMaxDepth, so this case follows the bound when it changes. The
       // deepest chain built here must still be both written and read.
       XmlElement* root = XmlTest::buildChain(XmlElement::kMaxDepth, "level");
       root->appendAttribute(new Orlo::XmlAttribute("a", "1", ""));
       return root;
     }},
};

TEST(RoundTripTest, WrittenTreeReadsBackTheSame) {
  for (const Tree& c : kTrees) {
    SCOPED_TRACE(c.label);
    // build returns a raw pointer, which is owned from here on, so the tree is also freed when
    // parsing throws.
    std::unique_ptr<XmlElement> tree(c.build());
    const std::string text = XmlTest::written(*tree);
    std::unique_ptr<XmlElement> bare(XmlElement::parseText(text));
    EXPECT_EQ(describe(*bare), describe(*tree));
    std::unique_ptr<XmlElement> declared(XmlElement::parseText(kDeclaration + text));
    EXPECT_EQ(describe(*declared), describe(*tree));
  }
}

// Puts a CR before each LF, also where one is already there: "a\r\nb" becomes "a\r\r\nb". Reading
// a file takes exactly one CR away from each such pair, so the two steps cancel out.
std::string withCrLf(const std::string& text) {
  std::string result;
  for (char ch : text) {
    if (ch == '\n') {
      result += '\r';
    }
    result += ch;
  }
  return result;
}

// The runtime file stores every LF as CR LF; read back as a file, values and texts are what
// was stored, line feeds included, and reading and writing again changes nothing.
TEST(RoundTripTest, FileWithEitherLineEndReadsBackTheSame) {
  XmlTest::TestFolder folder;
  for (const Tree& c : kTrees) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<XmlElement> tree(c.build());
    const std::string text = kDeclaration + XmlTest::written(*tree);
    // The conversion covers the whole text, including line feeds inside values and texts, such as
    // "first\nsecond\n" in the table.
    const std::pair<const char*, std::string> files[] = {{"lf.xml", text},
                                                         {"crlf.xml", withCrLf(text)}};
    for (const auto& [name, bytes] : files) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(XmlTest::writeFile(folder.filePath(name), bytes));
      std::unique_ptr<XmlElement> read(XmlElement::parseFile(folder.file(name)));
      EXPECT_EQ(describe(*read), describe(*tree));
      // Both files must lead to the same LF text. A CR left over from the CR LF file would show up
      // here.
      EXPECT_EQ(kDeclaration + XmlTest::written(*read), text);
    }
  }
}

TEST(RoundTripTest, ParseFileReadsCrLfAsLfAndLoadFileStaysExact) {
  const std::string path = XmlTest::utf8(XmlTest::dataFolder() / "crlf_runtime.xml");
  std::unique_ptr<XmlElement> root(XmlElement::parseFile(path));
  // The file holds "x\r\r\ny" in the last attribute. Only the CR directly before the LF goes,
  // which leaves "x\r\ny"; the lone CR in "a\rb" has no LF after it and stays.
  EXPECT_EQ(describe(*root),
            "(Runtime (profile @type[music] @note[line one\nline two] @lone[a\rb] "
            "@doubled[x\r\ny]) (comment \"first\nsecond\"))");
  const std::string loaded = Orlo::StringUtil::loadFile(path);
  EXPECT_NE(loaded.find("note=\"line one\r\nline two\""), std::string::npos);
  // The same bytes given to parseText keep every CR, so turning CR LF into LF is the work of
  // parseFile alone. Code that loads the text itself and then parses it gets different values from
  // the same file.
  std::unique_ptr<XmlElement> raw(XmlElement::parseText(loaded));
  EXPECT_EQ(describe(*raw),
            "(Runtime (profile @type[music] @note[line one\r\nline two] @lone[a\rb] "
            "@doubled[x\r\r\ny]) (comment \"first\r\nsecond\"))");
}

TEST(RoundTripTest, ParseFileOpensNonAsciiFileName) {
  XmlTest::TestFolder folder;
  // The name mixes UTF-8 sequences of two, three and four bytes. The last needs a surrogate pair
  // where file names are UTF-16.
  const std::string name = "r\xC3\xA9glages-\xE8\xA8\xAD\xE5\xAE\x9A-\xF0\x9F\x98\x80.xml";
  std::unique_ptr<XmlElement> tree(runtimeDocument());
  ASSERT_TRUE(
      XmlTest::writeFile(folder.filePath(name), withCrLf(kDeclaration + XmlTest::written(*tree))));
  std::unique_ptr<XmlElement> read(
      XmlElement::parseFile(XmlTest::utf8(folder.path()) + "/" + name));
  EXPECT_EQ(describe(*read), describe(*tree));
}

// Whether a tree with this element name, attribute name or value reads back the same.
bool readsBackTheSame(XmlElement* tree) {
  // Takes ownership, so callers can pass a freshly built tree straight in.
  std::unique_ptr<XmlElement> owned(tree);
  try {
    // Writing and reading both happen inside the try. A name that either step refuses by throwing
    // counts the same as one that comes back changed: the answer is false.
    std::unique_ptr<XmlElement> read(XmlElement::parseText(XmlTest::written(*owned)));
    return describe(*read) == describe(*owned);
  } catch (const std::exception&) {
    return false;
  }
}

// Exactly the names and values listed as writable read back the same.
TEST(RoundTripTest, WritabilityChecksAgreeWithReadingBack) {
  for (const TestSupport::WritableCase& c : TestSupport::ElementNameCases()) {
    SCOPED_TRACE("element name '" + c.text + "'");
    const std::string& name = c.text;
    // The comparison works both ways: a writable name that comes back changed fails, and so does
    // an unwritable one that survives. The name is used with and without an attribute, and the
    // element "after" shows damage that spills over into what follows.
    EXPECT_EQ(readsBackTheSame(
                  element("r", {}, {element(name, {{"a", "1"}}), element(name), element("after")})),
              c.writable);
  }
  for (const TestSupport::WritableCase& c : TestSupport::AttributeNameCases()) {
    SCOPED_TRACE("attribute name '" + c.text + "'");
    // The second attribute and the child come after the name under test, so a name that swallows
    // or splits its surroundings changes the tree and is noticed.
    EXPECT_EQ(readsBackTheSame(element("r", {{c.text, "v"}, {"next", "w"}}, {element("c")})),
              c.writable);
  }
  for (const TestSupport::WritableCase& c : TestSupport::AttributeValueCases()) {
    SCOPED_TRACE("attribute value '" + c.text + "'");
    // The value is followed by another attribute and a child, for the same reason as with names.
    EXPECT_EQ(readsBackTheSame(element("r", {{"a", c.text}, {"b", "w"}}, {element("c")})),
              c.writable);
  }
}

}  // namespace
