// The element tree: construction, lookup by name, growth at the end, removal by the caller,
// and destruction of whole subtrees, however deep.
#include "xml/xml_element.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/xml/test_support.h"
#include "xml/document_memory.h"

namespace {

using Orlo::XmlAttribute;
using Orlo::XmlElement;
using XmlTest::liveAllocations;

TEST(XmlElementTest, BuiltElementHasNameTextAndNothingElse) {
  XmlElement element("profile", "some text");
  EXPECT_EQ(element.prefix, "");
  EXPECT_EQ(element.name, "profile");
  EXPECT_EQ(element.text, "some text");
  EXPECT_TRUE(element.attributes.empty());
  EXPECT_TRUE(element.children.empty());
}

TEST(XmlElementTest, AttributeTakesNameValueAndPrefixInThatOrder) {
  XmlAttribute attribute("guid", "{0001}", "");
  EXPECT_EQ(attribute.name, "guid");
  EXPECT_EQ(attribute.value, "{0001}");
  EXPECT_EQ(attribute.prefix, "");
  EXPECT_STREQ(attribute.prefix.c_str(), "");
}

// A record holds no prefix of its own: one that is not empty is refused, on the heap and in
// a document memory alike, and nothing is built or kept.
TEST(XmlElementTest, AttributeRefusesAPrefix) {
  const long before = liveAllocations();
  XmlAttribute* record = nullptr;
  EXPECT_THROW(record = new XmlAttribute("n", "v", "p"), std::invalid_argument);
  EXPECT_THROW(record = new XmlAttribute("", "", ":"), std::invalid_argument);
  EXPECT_EQ(liveAllocations(), before);
  Orlo::DocumentMemory memory;
  EXPECT_THROW(record = new (&memory) XmlAttribute("n", "v", "p", &memory), std::invalid_argument);
  EXPECT_EQ(memory.usedBytes(), 0u);
  EXPECT_EQ(record, nullptr);
}

TEST(XmlElementTest, AppendKeepsInsertionOrderAndDuplicates) {
  XmlElement root("Runtime", "");
  auto* first = new XmlElement("profile", "");
  auto* second = new XmlElement("peripheral", "");
  auto* third = new XmlElement("profile", "");
  root.appendChild(first);
  root.appendChild(second);
  root.appendChild(third);
  auto* a = new XmlAttribute("a", "1", "");
  auto* b = new XmlAttribute("a", "2", "");
  root.appendAttribute(a);
  root.appendAttribute(b);
  EXPECT_EQ(std::vector<XmlElement*>(root.children.begin(), root.children.end()),
            (std::vector<XmlElement*>{first, second, third}));
  EXPECT_EQ(std::vector<XmlAttribute*>(root.attributes.begin(), root.attributes.end()),
            (std::vector<XmlAttribute*>{a, b}));
}

TEST(XmlElementTest, LookupOnEmptyListsGivesNull) {
  XmlElement element("e", "");
  EXPECT_EQ(element.findChild("profile"), nullptr);
  EXPECT_EQ(element.findChild(""), nullptr);
  EXPECT_EQ(element.findAttribute("value"), nullptr);
  EXPECT_EQ(element.findAttribute(""), nullptr);
}

// Both lookups compare the whole name byte for byte and return the first match.
TEST(XmlElementTest, LookupMatchesWholeNameExactlyAndReturnsFirst) {
  const std::vector<std::string> names = {"profiles", "Profile", "profile", "prof",
                                          "",         "profile", "PROFILE", "x"};
  XmlElement element("e", "");
  std::vector<XmlElement*> children;
  std::vector<XmlAttribute*> attributes;
  for (const std::string& name : names) {
    children.push_back(new XmlElement(name, ""));
    element.appendChild(children.back());
    attributes.push_back(new XmlAttribute(name, "v", ""));
    element.appendAttribute(attributes.back());
  }
  struct Case {
    std::string lookup;
    int index;  // into `names`, or -1 for no match
  };
  const Case cases[] = {
      {"profile", 2},
      {"profiles", 0},
      {"Profile", 1},
      {"PROFILE", 6},
      {"prof", 3},
      {"", 4},
      {"profil", -1},
      {"profilex", -1},
      {"profile ", -1},
      {" profile", -1},
      {"x", 7},
      {"y", -1},
      {std::string("profile\0", 8), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("lookup '" + c.lookup + "'");
    const std::size_t index = static_cast<std::size_t>(c.index);
    EXPECT_EQ(element.findChild(c.lookup), c.index < 0 ? nullptr : children[index]);
    EXPECT_EQ(element.findAttribute(c.lookup), c.index < 0 ? nullptr : attributes[index]);
  }
}

TEST(XmlElementTest, LookupIgnoresPrefixOfChild) {
  XmlElement root("Runtime", "");
  auto* child = new XmlElement("profile", "");
  child->setPrefix("ns");
  root.appendChild(child);
  EXPECT_EQ(root.findChild("profile"), child);
  EXPECT_EQ(root.findChild("ns:profile"), nullptr);
}

TEST(XmlElementTest, AttributeNameWithColonIsMatchedWhole) {
  XmlElement element("e", "");
  auto* attribute = new XmlAttribute("q:x", "1", "");
  element.appendAttribute(attribute);
  EXPECT_EQ(element.findAttribute("q:x"), attribute);
  EXPECT_EQ(element.findAttribute("x"), nullptr);
}

// A caller that removes a child owns it: the parent's destruction leaves it alone.
TEST(XmlElementTest, RemovedChildSurvivesItsFormerParent) {
  const long before = liveAllocations();
  auto* root = new XmlElement("Runtime", "");
  auto* kept = new XmlElement("peripheral", "");
  kept->appendChild(new XmlElement("endpoint", ""));
  kept->appendAttribute(new XmlAttribute("guid", "g", ""));
  root->appendChild(new XmlElement("profile", ""));
  root->appendChild(kept);
  root->children.remove(kept);
  EXPECT_EQ(root->findChild("peripheral"), nullptr);
  ASSERT_EQ(root->children.size(), 1u);
  delete root;
  EXPECT_EQ(kept->name, "peripheral");
  ASSERT_EQ(kept->children.size(), 1u);
  EXPECT_EQ(kept->children.front()->name, "endpoint");
  EXPECT_EQ(kept->findAttribute("guid")->value, "g");
  EXPECT_GT(liveAllocations(), before);
  delete kept;
  EXPECT_EQ(liveAllocations(), before);
}

TEST(XmlElementTest, RemovedAttributeSurvivesItsElement) {
  auto* element = new XmlElement("e", "");
  auto* attribute = new XmlAttribute("tuning_file", "a.bin", "");
  element->appendAttribute(new XmlAttribute("guid", "g", ""));
  element->appendAttribute(attribute);
  element->attributes.remove(attribute);
  delete element;
  EXPECT_EQ(attribute->value, "a.bin");
  delete attribute;
}

// Every element and attribute record of the tree is given back once: the count of live
// heap blocks returns exactly to where it was (a second release would take it below).
TEST(XmlElementTest, DestroyingRootReleasesWholeTreeOnce) {
  const long before = liveAllocations();
  auto* root = new XmlElement("Runtime", "");
  for (int i = 0; i < 3; ++i) {
    auto* profile = new XmlElement("profile", "");
    profile->appendAttribute(new XmlAttribute("type", "music-" + std::to_string(i), ""));
    for (int j = 0; j < 3; ++j) {
      auto* leaf = new XmlElement("a_rather_long_element_name_" + std::to_string(j), "");
      leaf->appendAttribute(new XmlAttribute("value", std::string(40, 'v'), ""));
      leaf->appendAttribute(new XmlAttribute("other", "x", ""));
      profile->appendChild(leaf);
    }
    root->appendChild(profile);
  }
  EXPECT_GT(liveAllocations(), before);
  delete root;
  EXPECT_EQ(liveAllocations(), before);
}

TEST(XmlElementTest, DroppingCopyOfChildrenLeavesElementsAlone) {
  XmlElement root("Runtime", "");
  root.appendChild(new XmlElement("a", ""));
  root.appendChild(new XmlElement("b", ""));
  const long before = liveAllocations();
  {
    std::vector<XmlElement*> copy(root.children.begin(), root.children.end());
    EXPECT_EQ(copy, (std::vector<XmlElement*>{root.children.front(), root.children.back()}));
  }
  EXPECT_EQ(liveAllocations(), before);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children.front()->name, "a");
  EXPECT_EQ(root.children.back()->name, "b");
}

// A tree nested far deeper than any stack could recurse is destroyed completely.
TEST(XmlElementTest, DestroysVeryDeepTreeWithoutRecursion) {
  const long before = liveAllocations();
  XmlElement* root = XmlTest::buildChain(200000, "e");
  // A few siblings and attributes along the chain, so more than one path has to be unwound.
  XmlElement* level = root;
  for (int depth = 0; level != nullptr; ++depth) {
    if (depth % 1000 == 0) {
      level->appendAttribute(new XmlAttribute("depth", std::to_string(depth), ""));
      level->appendChild(new XmlElement("sibling", ""));
    }
    level = level->children.empty() ? nullptr : level->children.front();
  }
  delete root;
  EXPECT_EQ(liveAllocations(), before);
}

// Appending links the object through itself and takes no memory: with every allocation
// failing it still succeeds, in order, and the element owns what it was handed.
TEST(XmlElementTest, AppendTakesNoMemory) {
  XmlElement root("Runtime", "");
  root.appendChild(new XmlElement("first", ""));
  root.appendAttribute(new XmlAttribute("a", "1", ""));
  auto child = std::make_unique<XmlElement>("second", "");
  auto attribute = std::make_unique<XmlAttribute>("b", "2", "");

  XmlTest::failAllocationAfter(0);
  EXPECT_NO_THROW(root.appendChild(child.get()));
  EXPECT_NO_THROW(root.appendAttribute(attribute.get()));
  XmlTest::failAllocationAfter(-1);
  child.release();
  attribute.release();
  EXPECT_EQ(XmlTest::describe(root), "(Runtime @a[1] @b[2] (first) (second))");
}

}  // namespace
