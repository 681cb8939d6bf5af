// The bytes of a saved runtime file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/runtime_store.h"

namespace {

// Builds small element trees by hand and compares what Store::RenderRuntimeFile returns with the
// exact bytes expected: the declaration line, four spaces of indent for each level and CR LF at
// each line end.
std::unique_ptr<Orlo::XmlElement> Element(const std::string& name) {
  return std::make_unique<Orlo::XmlElement>(name, "");
}

// Releases the child from its unique_ptr, so the parent's tree must own it from here on.
void Add(Orlo::XmlElement& parent, std::unique_ptr<Orlo::XmlElement> child) {
  parent.appendChild(child.release());
}

TEST(RenderingTest, FreshDocumentIsFiftyTwoBytes) {
  const auto root = Element("Runtime");
  const std::string bytes = Store::RenderRuntimeFile(*root);
  EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime/>\r\n");
  // The declaration takes 38 bytes, the root 10, and the two CR LF pairs 4.
  EXPECT_EQ(bytes.size(), 52u);
}

TEST(RenderingTest, EveryLineFeedBecomesCrLfAndNothingElseChanges) {
  auto root = Element("Runtime");
  auto child = Element("selected_profile");
  // The value holds a lone LF, a lone CR and a CR LF pair. A CR is put before each LF whatever
  // stands there already, so the pair becomes CR CR LF.
  child->appendAttribute(new Orlo::XmlAttribute("value", "a\nb\rc\r\nd", ""));
  Add(*root, std::move(child));
  auto nested = Element("profile");
  Add(*nested, Element("x"));
  Add(*root, std::move(nested));
  EXPECT_EQ(Store::RenderRuntimeFile(*root),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<Runtime>\r\n"
            "    <selected_profile value=\"a\r\nb\rc\r\r\nd\"/>\r\n"
            "    <profile>\r\n"
            "        <x/>\r\n"
            "    </profile>\r\n"
            "</Runtime>\r\n");
}

}  // namespace
