// Where the tree's strings live: a parse views the text its document memory holds, each value
// and text NUL-terminated in place and its CR LF pairs read as LF; a string that is set is a
// block of its own, NUL-terminated, given back when set again or destroyed; a parse from a
// cursor over a text the tree does not hold copies every string.
#include "xml/byte_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "tests/xml/test_support.h"
#include "xml/document_memory.h"
#include "xml/xml_element.h"

namespace {

using Orlo::ByteString;
using Orlo::DocumentMemory;
using Orlo::LineEnds;
using Orlo::XmlAttribute;
using Orlo::XmlElement;
using XmlTest::liveAllocations;

DocumentMemory& memoryOf(const XmlElement& element) {
  DocumentMemory* memory = DocumentMemory::of(element.memory());
  if (memory == nullptr) throw std::logic_error("not a document memory");
  return *memory;
}

// `text` is the bytes `expected`, followed by a NUL.
void expectTerminated(const ByteString& text, const std::string& expected) {
  EXPECT_EQ(std::string(text.data(), text.size()), expected);
  EXPECT_EQ(text.c_str()[text.size()], '\0');
}

TEST(ByteStringTest, AParseViewsItsInputWithValuesAndTextsEndedInPlace) {
  struct Case {
    const char* label;
    const char* text;
    LineEnds lineEnds;
    const char* value;    // the "v" attribute of the root's child
    const char* content;  // that child's text
  };
  const Case cases[] = {
      {"plain", "<r><c v=\"ab\">text</c></r>", LineEnds::kAsIs, "ab", "text"},
      {"empty value, trimmed text", "<r><c v=''> t  </c></r>", LineEnds::kAsIs, "", "t"},
      {"CR LF kept as it stands", "<r><c v=\"a\r\nb\">x\r\ny</c></r>", LineEnds::kAsIs, "a\r\nb",
       "x\r\ny"},
      {"CR LF read as LF", "<r><c v=\"a\r\nb\r\n\r\nc\">x\r\ny\r\n\r\nz</c></r>",
       LineEnds::kCrLfAsLf, "a\nb\n\nc", "x\ny\n\nz"},
      {"lone CRs stay, texts trimmed", "<r><c v=\"\ra\r\">\rx\r\r\ny</c></r>", LineEnds::kCrLfAsLf,
       "\ra\r", "x\r\ny"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<XmlElement> root(XmlElement::parseText(c.text, c.lineEnds));
    const DocumentMemory& memory = memoryOf(*root);
    const XmlElement* child = root->findChild("c");
    ASSERT_NE(child, nullptr);
    const XmlAttribute* value = child->findAttribute("v");
    ASSERT_NE(value, nullptr);
    expectTerminated(value->value, c.value);
    expectTerminated(child->text, c.content);
    // Views of the memory's own copy of the text, which it counts.
    for (const ByteString* text : {&child->name, &value->name, &value->value}) {
      EXPECT_TRUE(memory.holdsInput(text->data(), text->data() + text->size()));
    }
    EXPECT_GE(memory.heldBytes(), std::strlen(c.text) + 1);
  }
}

TEST(ByteStringTest, AStringThatIsSetIsABlockOfItsOwnGivenBackWhenSetAgain) {
  std::unique_ptr<XmlElement> root(XmlElement::parseText("<r a=\"parsed\">t</r>"));
  DocumentMemory& memory = memoryOf(*root);
  XmlAttribute* attribute = root->findAttribute("a");
  ASSERT_NE(attribute, nullptr);
  const std::size_t used = memory.usedBytes();
  attribute->setValue("a stored value");
  root->setText("stored text");
  expectTerminated(attribute->value, "a stored value");
  expectTerminated(root->text, "stored text");
  EXPECT_FALSE(memory.holdsInput(attribute->value.data(), attribute->value.data() + 1));
  const std::size_t stored = memory.usedBytes();
  EXPECT_GT(stored, used);
  // Set again and again: each old block goes back, so the memory holds the same.
  for (int i = 0; i < 100; ++i) {
    attribute->setValue("value " + std::to_string(i % 10));
    attribute->setValue("a stored value");
    root->setText(root->text);  // from its own bytes
  }
  EXPECT_EQ(memory.usedBytes(), stored);
  expectTerminated(root->text, "stored text");
  attribute->setValue({});
  root->setText({});
  expectTerminated(attribute->value, "");
  EXPECT_EQ(memory.usedBytes(), used);
}

// A stored string's size says nothing of its being a block: every length reads back whole,
// and the same through size(), end() and its string_view.
TEST(ByteStringTest, AStoredStringReadsBackItsLengthWhole) {
  for (std::size_t size :
       {std::size_t{1}, std::size_t{255}, std::size_t{65536}, (std::size_t{1} << 24) + 3}) {
    SCOPED_TRACE(size);
    const std::string bytes(size, 'v');
    XmlAttribute record("n", bytes, "");
    EXPECT_EQ(record.value.size(), size);
    EXPECT_EQ(record.value.length(), size);
    EXPECT_FALSE(record.value.empty());
    EXPECT_EQ(static_cast<std::size_t>(record.value.end() - record.value.begin()), size);
    EXPECT_EQ(std::string_view(record.value), bytes);
    expectTerminated(record.value, bytes);
  }
}

// A parse in place over an element whose strings are stored gives their blocks back as it
// makes them views of its input; a view that is set again is stored, and given back in turn.
TEST(ByteStringTest, AParseOverStoredStringsGivesTheirBlocksBack) {
  std::unique_ptr<XmlElement> root(XmlElement::newDocument("a stored name of the root"));
  DocumentMemory& memory = memoryOf(*root);
  root->setPrefix("stored prefix");
  root->setText("stored text");
  // What a root of no stored string uses: the element alone.
  const std::unique_ptr<XmlElement> bare(XmlElement::newDocument({}));
  const std::size_t empty = memoryOf(*bare).usedBytes();
  EXPECT_GT(memory.usedBytes(), empty);
  const std::string text = "<p:r>t</p:r>";
  char* input = memory.newInput(text.size());
  std::memcpy(input, text.data(), text.size());
  Orlo::Parser parser(input, static_cast<std::uint32_t>(text.size()));
  root->parse(parser);
  EXPECT_EQ(XmlTest::describe(*root), "(p|r \"t\")");
  // The root itself is all that is in use: each string views the input.
  EXPECT_EQ(memory.usedBytes(), empty);
  for (const ByteString* string : {&root->prefix, &root->name, &root->text}) {
    EXPECT_TRUE(memory.holdsInput(string->data(), string->data() + string->size()));
  }
  root->setText("set again");
  EXPECT_FALSE(memory.holdsInput(root->text.data(), root->text.data() + 1));
  EXPECT_GT(memory.usedBytes(), empty);
  root->setText({});
  EXPECT_EQ(memory.usedBytes(), empty);
}

TEST(ByteStringTest, AHeapTreeStoresItsStringsAndGivesThemAllBack) {
  const std::string text = "<r p:a=\"value\"><x:c>text</x:c></r>";
  const long before = liveAllocations();
  {
    // A cursor over a text the tree does not hold: every string is a copy.
    std::string source = text;
    Orlo::Parser parser(source.data(), static_cast<std::uint32_t>(source.size()));
    std::unique_ptr<XmlElement> root(new XmlElement(parser));
    source.assign(source.size(), '#');
    EXPECT_EQ(XmlTest::describe(*root), "(r @p:a[value] (x|c \"text\"))");
    expectTerminated(root->attributes.front()->value, "value");
    root->children.front()->setText("another text");
    root->children.front()->setPrefix({});
    EXPECT_EQ(XmlTest::describe(*root), "(r @p:a[value] (c \"another text\"))");
  }
  EXPECT_EQ(liveAllocations(), before);
}

}  // namespace
