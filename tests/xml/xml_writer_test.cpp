// The writer: the exact bytes of each shape of element, one flushed line per element, no
// failure of its own, trees nested far deeper than the stack, and the checks that tell which
// names and values read back the same.
#include "xml/xml_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "tests/xml/test_support.h"
#include "writable_names.h"
#include "xml/xml_element.h"

namespace {

using Orlo::XmlAttribute;
using Orlo::XmlElement;
using XmlTest::Attributes;

// The caller owns the returned tree. The tests hold only the root in a unique_ptr, so elements
// passed as children must not be owned anywhere else.
XmlElement* make(const std::string& name, const Attributes& attributes = {},
                 const std::vector<XmlElement*>& children = {}, const std::string& text = "") {
  return XmlTest::element(name, attributes, children, text);
}

// Hands back the same pointer it was given, so it can be nested inside a make() call.
XmlElement* withPrefix(XmlElement* element, const std::string& prefix) {
  element->setPrefix(prefix);
  return element;
}

// build holds a lambda without captures, which converts to a plain function pointer. Each call
// makes a fresh tree that the caller must take over, so several tests can use the same case.
struct WriteCase {
  const char* label;
  XmlElement* (*build)();
  // Level given to the root, at four spaces a level. At 2 the root gets 8 spaces and its child 12;
  // at -1 the child lands on 0, so neither line is indented.
  int depth;
  std::string expected;
};

// runtimeDocument() picks the last entry by position, so new cases go before it; appending one
// would change what the flush and failing stream tests write.
const WriteCase kWriteCases[] = {
    {"root alone is one line", [] { return make("Runtime"); }, 0, "<Runtime/>\n"},
    {"root with one flag child",
     [] {
       return make("Runtime", {}, {make("kavix_enabled", {{"value", "1"}})});
     },
     0, "<Runtime>\n    <kavix_enabled value=\"1\"/>\n</Runtime>\n"},
    {"text without children stays on one line",
     [] { return make("selected_profile", {}, {}, "Music"); }, 0,
     "<selected_profile>Music</selected_profile>\n"},
    {"text with children follows the start tag",
     [] {
       return make("r", {{"a", "1"}}, {make("c"), make("d")}, "hello");
     },
     0, "<r a=\"1\">hello\n    <c/>\n    <d/>\n</r>\n"},
    {"text is written raw", [] { return make("t", {}, {}, " two  words\nand & < > \" ' "); }, 0,
     "<t> two  words\nand & < > \" ' </t>\n"},
    {"attributes in list order with duplicates",
     [] {
       return make("e", {{"b", "2"}, {"a", "1"}, {"b", "3"}});
     },
     0, "<e b=\"2\" a=\"1\" b=\"3\"/>\n"},
    {"value with markup characters and apostrophe is unchanged",
     [] {
       return make("e", {{"v", "&amp; <a> / ' x"}});
     },
     0, "<e v=\"&amp; <a> / ' x\"/>\n"},
    {"empty value",
     [] {
       return make("e", {{"v", ""}});
     },
     0, "<e v=\"\"/>\n"},
    {"empty attribute name",
     [] {
       return make("e", {{"", "v"}});
     },
     0, "<e =\"v\"/>\n"},
    {"non-ASCII bytes are written as they are",
     [] {
       return make("\xC3\xA9t\xC3\xA9", {{"n\xE2\x82\xAC", "\xF0\x9F\x98\x80"}});
     },
     0, "<\xC3\xA9t\xC3\xA9 n\xE2\x82\xAC=\"\xF0\x9F\x98\x80\"/>\n"},
    {"value with a double quote is enclosed in apostrophes",
     [] {
       return make("e", {{"v", "say \"hi\""}});
     },
     0, "<e v='say \"hi\"'/>\n"},
    {"only the value with a double quote changes its quotes",
     [] {
       // Quotes are chosen for each attribute separately, and an apostrophe alone does not change
       // them: only a holds a double quote, so c keeps the usual ones.
       return make("e", {{"a", "x\"y"}, {"b", "plain"}, {"c", "it's"}});
     },
     0, "<e a='x\"y' b=\"plain\" c=\"it's\"/>\n"},
    {"nameless element and its subtree are absent",
     [] {
       // The middle child loses its attribute, its text and its named child along with it, and
       // leaves no blank line between its siblings.
       return make("r", {}, {make("a"), make("", {{"x", "1"}}, {make("lost")}, "gone"), make("b")});
     },
     0, "<r>\n    <a/>\n    <b/>\n</r>\n"},
    {"nameless root writes nothing", [] { return make("", {}, {make("child")}, "t"); }, 0, ""},
    {"only nameless children still give start and end line",
     [] { return make("r", {}, {make("")}); }, 0, "<r>\n</r>\n"},
    {"prefixes are not written",
     [] {
       XmlElement* element = withPrefix(make("a", {}, {withPrefix(make("b"), "q")}), "p");
       element->appendAttribute(new XmlAttribute("n", "v", ""));
       return element;
     },
     0, "<a n=\"v\">\n    <b/>\n</a>\n"},
    {"depth two indents by eight spaces",
     [] {
       return make("r", {}, {make("c", {{"k", "v"}})});
     },
     2, "        <r>\n            <c k=\"v\"/>\n        </r>\n"},
    {"negative depth writes no indentation", [] { return make("r", {}, {make("c")}); }, -1,
     "<r>\n<c/>\n</r>\n"},
    {"runtime document of three levels",
     [] {
       return make("Runtime", {},
                   {make("kavix_enabled", {{"value", "0"}}),
                    make("profile", {{"type", "music"}},
                         {make("equalizer", {{"value", "on"}}), make("bass", {{"value", "3"}})}),
                    make("peripheral", {},
                         {make("endpoint", {{"guid", "{1}"}, {"tuning_file", "a.bin"}})})});
     },
     0,
     "<Runtime>\n"
     "    <kavix_enabled value=\"0\"/>\n"
     "    <profile type=\"music\">\n"
     "        <equalizer value=\"on\"/>\n"
     "        <bass value=\"3\"/>\n"
     "    </profile>\n"
     "    <peripheral>\n"
     "        <endpoint guid=\"{1}\" tuning_file=\"a.bin\"/>\n"
     "    </peripheral>\n"
     "</Runtime>\n"},
};

TEST(XmlWriterTest, WritesExactBytes) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<XmlElement> element(c.build());
    EXPECT_EQ(XmlTest::written(*element, c.depth), c.expected);
  }
}

// Keeps what was inserted, and a copy of it each time the stream is flushed.
class FlushRecorder : public std::streambuf {
 public:
  std::string data;
  std::vector<std::string> flushed;

 protected:
  // No put area is ever set, so single characters arrive here one at a time, while longer runs
  // come through xsputn. A call with eof carries no character, and not_eof turns it into a value
  // that does not signal failure.
  int_type overflow(int_type ch) override {
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      data += traits_type::to_char_type(ch);
    }
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    data.append(text, static_cast<std::size_t>(count));
    return count;
  }
  // A flush that adds nothing since the previous one is not recorded, so repeated flushes of the
  // same text count once. The very first flush is recorded even if nothing has been written.
  int sync() override {
    if (flushed.empty() || flushed.back() != data) {
      flushed.push_back(data);
    }
    return 0;
  }
};

// The last case, the three-level runtime document.
const WriteCase& runtimeDocument() {
  return kWriteCases[std::size(kWriteCases) - 1];
}

TEST(XmlWriterTest, FlushesEachLineAsSoonAsItIsComplete) {
  std::unique_ptr<XmlElement> root(runtimeDocument().build());
  const std::string expected = runtimeDocument().expected;
  FlushRecorder recorder;
  std::ostream stream(&recorder);
  XmlElement::write(stream, root.get(), 0);
  EXPECT_EQ(recorder.data, expected);
  std::vector<std::string> lineEnds;
  // Collects every prefix of the expected text that ends in a newline. The document has ten lines,
  // so there are ten prefixes, the last being the whole text.
  for (std::size_t at = expected.find('\n'); at != std::string::npos;
       at = expected.find('\n', at + 1)) {
    lineEnds.push_back(expected.substr(0, at + 1));
  }
  // Comparing whole lists catches both a line left unflushed, which would be missing here, and a
  // flush in the middle of a line, which would add an entry.
  EXPECT_EQ(recorder.flushed, lineEnds);
}

// Accepts `room` characters, then fails every insertion.
class FullDevice : public std::streambuf {
 public:
  // xsputn is not overridden and there is no put area, so the default one passes even long writes
  // to overflow character by character. That cuts the output at exactly room characters instead of
  // dropping a whole write.
  explicit FullDevice(std::size_t room) : room_(room) {}
  std::string data;

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
      return traits_type::not_eof(ch);
    }
    if (data.size() >= room_) {
      return traits_type::eof();
    }
    data += traits_type::to_char_type(ch);
    return ch;
  }

 private:
  std::size_t room_;
};

TEST(XmlWriterTest, FailingStreamRaisesNothing) {
  std::unique_ptr<XmlElement> root(runtimeDocument().build());
  {
    std::ostringstream stream;
    stream.setstate(std::ios::badbit);
    EXPECT_NO_THROW(XmlElement::write(stream, root.get(), 0));
    EXPECT_EQ(stream.str(), "");
  }
  {
    // The first line takes 10 bytes, so the device fills up 20 bytes into the second, just after
    // the v of value. The failure thus strikes in the middle of a start tag.
    FullDevice device(30);
    std::ostream stream(&device);
    EXPECT_NO_THROW(XmlElement::write(stream, root.get(), 0));
    EXPECT_TRUE(stream.bad());
    // What got through must be an unbroken prefix of the full text, with nothing skipped before
    // the failure.
    EXPECT_EQ(device.data, runtimeDocument().expected.substr(0, 30));
  }
}

// Written from a depth so negative that only the deepest levels are indented, a chain of
// 200000 elements gives text of linear size; the writer must not recurse per level.
TEST(XmlWriterTest, WritesVeryDeepTreeWithoutRecursion) {
  const int levels = 200000;
  // The deepest element is at start + levels - 1 = 2, and its parent at 1; all others are at 0 or
  // below. Starting at 0 instead would need tens of gigabytes of spaces.
  const int start = 3 - levels;  // the deepest element lands on depth 2
  std::unique_ptr<XmlElement> root(XmlTest::buildChain(levels, "e"));
  XmlElement* middle = root.get();
  for (int i = 0; i < levels / 2; ++i) {
    middle = middle->children.front();
  }
  middle->setText("mid");
  // A second child of the root, after the whole chain: the writer has to climb back through every
  // level and still find the next sibling.
  root->appendChild(new XmlElement("tail", ""));

  // The test for a positive depth comes before the cast, since a negative depth cast to size_t
  // would become a huge count.
  auto indent = [](int depth) {
    return std::string(depth > 0 ? 4 * static_cast<std::size_t>(depth) : 0, ' ');
  };
  std::string expected = "<e>\n";
  for (int i = 1; i < levels - 1; ++i) {
    expected += indent(start + i) + "<e>" + (i == levels / 2 ? "mid" : "") + "\n";
  }
  expected += indent(start + levels - 1) + "<e/>\n";
  // End tags run from the innermost parent outwards and stop at 1, because the root closes only
  // after the tail.
  for (int i = levels - 2; i >= 1; --i) {
    expected += indent(start + i) + "</e>\n";
  }
  expected += "<tail/>\n</e>\n";

  const std::string text = XmlTest::written(*root, start);
  EXPECT_EQ(text.size(), expected.size());
  // Compared as a bool so that a mismatch does not print two texts of well over a megabyte each.
  EXPECT_TRUE(text == expected);
  // Spells out the indentation of the innermost lines literally, independent of the indent helper
  // above.
  EXPECT_NE(text.find("\n        <e/>\n    </e>\n</e>\n"), std::string::npos);
}

// Keeps the blocks it is handed; refuses every block after the first `accepted`.
class BlockRecorder final : public Orlo::ByteSink {
 public:
  explicit BlockRecorder(std::size_t accepted = SIZE_MAX) : accepted_(accepted) {}
  bool put(const char* data, std::size_t size) override {
    if (blocks.size() >= accepted_) return false;
    // The block must be copied, because the test passes one buffer that is used for every block.
    blocks.emplace_back(data, size);
    return true;
  }
  std::string joined() const {
    std::string all;
    for (const std::string& block : blocks) all += block;
    return all;
  }
  std::vector<std::string> blocks;

 private:
  std::size_t accepted_;
};

// The CR LF rendering in blocks hands over, after its head, exactly what writeCrLf appends,
// in full blocks of the buffer's size but the last, for every shape the writer knows, every
// buffer size (one the size of a CR LF pair, odd sizes, larger than the text), twice over,
// and says beforehand how many bytes that is.
TEST(XmlWriterTest, RendersCrLfInBlocksThroughAFixedBuffer) {
  std::vector<std::pair<XmlElement*, int>> trees;
  for (const WriteCase& c : kWriteCases) trees.emplace_back(c.build(), c.depth);
  // Puts line feeds inside an attribute value, an attribute name, an element name and text, not
  // just at the ends of lines.
  XmlElement* multiLine = make("m", {{"v", "a\nb\n\nc"}, {"w\n", "x"}}, {make("c\nd")}, "t\n");
  trees.emplace_back(multiLine, 2);
  // The deepest of 1030 elements is at depth 1029 and so is indented by 4116 spaces.
  trees.emplace_back(XmlTest::buildChain(1030, "e"), 0);  // indents past the line's buffer
  for (const auto& [tree, depth] : trees) {
    std::unique_ptr<XmlElement> owned(tree);
    std::string expected = "head\n";
    Orlo::writeCrLf(expected, tree, depth);
    // One const rendering serves all capacities and both rounds, so each writeTo has to begin
    // again from the head.
    const Orlo::CrLfRendering rendering("head\n", tree, depth);
    EXPECT_EQ(rendering.size(), expected.size());
    for (const std::size_t capacity : {std::size_t{2}, std::size_t{3}, std::size_t{61},
                                       std::size_t{4096}, std::size_t{1} << 20}) {
      SCOPED_TRACE(capacity);
      if (capacity < 64 && expected.size() > 100000) continue;  // millions of blocks
      std::vector<char> buffer(capacity);
      for (int round = 0; round < 2; ++round) {
        BlockRecorder recorder;
        EXPECT_TRUE(rendering.writeTo(recorder, buffer.data(), capacity));
        EXPECT_TRUE(recorder.joined() == expected);
        for (std::size_t i = 0; i + 1 < recorder.blocks.size(); ++i) {
          // A block may end one byte short when a single byte is left and a pair comes next. The
          // last block is exempt, as it holds whatever remains.
          EXPECT_GE(recorder.blocks[i].size(), capacity - 1);  // a CR LF pair never splits
        }
      }
    }
    BlockRecorder refusing(1);
    std::vector<char> small(64);
    // With one block accepted, writing succeeds only if head and text together fit into the 64
    // bytes; otherwise the second block is refused and writeTo must report it.
    EXPECT_EQ(rendering.writeTo(refusing, small.data(), small.size()), expected.size() <= 64);
  }
}

// Runs one check over a table listing both writable and unwritable texts by their expected result,
// so wrongly accepting and wrongly refusing both fail. The quotes in the trace make empty or blank
// texts visible.
void ExpectChecks(const std::vector<TestSupport::WritableCase>& cases, const char* kind,
                  bool (*check)(std::string_view)) {
  for (const TestSupport::WritableCase& c : cases) {
    SCOPED_TRACE(std::string(kind) + " '" + c.text + "'");
    EXPECT_EQ(check(c.text), c.writable);
  }
}

TEST(XmlWriterTest, TellsWhichElementNamesCanBeWritten) {
  ExpectChecks(TestSupport::ElementNameCases(), "element name", XmlElement::isWritableElementName);
}

TEST(XmlWriterTest, TellsWhichAttributeNamesCanBeWritten) {
  ExpectChecks(TestSupport::AttributeNameCases(), "attribute name",
               XmlElement::isWritableAttributeName);
}

TEST(XmlWriterTest, TellsWhichAttributeValuesCanBeWritten) {
  ExpectChecks(TestSupport::AttributeValueCases(), "attribute value",
               XmlElement::isWritableAttributeValue);
}

}  // namespace
