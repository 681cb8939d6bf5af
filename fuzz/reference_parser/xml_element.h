// Reference copy of the element tree of the Orlo XML library as it was before the library's
// tree moved to slot pools, kept for the differential fuzz target and the benchmarks' "old"
// column. Element tree: an element owns its attribute records and its child
// elements; the writer turns a tree into indented text and the element parser reads it back.
// Names, values and texts are raw byte strings: nothing is escaped, decoded or normalised.
// A tree is used by one thread at a time.
#pragma once

#include <cstddef>
#include <exception>
#include <iosfwd>
#include <list>
#include <string>

namespace Orlo {
class Parser;
}  // namespace Orlo

namespace OrloReference {

// The character cursor was never rewritten: the reference reads through the library's own.
using Orlo::Parser;

// One attribute of an element. `prefix` is always empty: attribute names are never split.
class XmlAttribute {
 public:
  XmlAttribute(std::string name, std::string value, std::string prefix);

  std::string prefix;
  std::string name;
  std::string value;
};

class XmlElement {
 public:
  // Raised by the element parser for markup it cannot read; carries only its message.
  class Exception : public std::exception {
   public:
    explicit Exception(std::string message);
    ~Exception() override;
    const char* what() const noexcept override;

   private:
    std::string message_;
  };

  // Deepest nesting the parser accepts. Every level costs one frame of recursion, and a
  // crafted file must not be able to exhaust the host's stack; runtime files are three deep.
  static constexpr int kMaxDepth = 256;

  // Builds an element with an empty prefix and no attributes or children.
  XmlElement(std::string name, std::string text);
  // Reads one element with its subtree from the cursor (see parse). Throws what parse throws;
  // nothing of the partly read subtree is kept.
  explicit XmlElement(Parser& parser);
  // Destroys every child element and attribute record; needs no stack per nesting level.
  ~XmlElement();

  XmlElement(const XmlElement&) = delete;
  XmlElement& operator=(const XmlElement&) = delete;

  // Parses the root element of `text` as is (no line-end change). Returns a new root owned
  // by the caller; throws as parseFile does, and XmlElement::Exception for 4 GiB or more.
  static XmlElement* parseText(const std::string& text);

  // Reads one element from the cursor's position into this element: tag name, attributes,
  // text and all children. Leaves the cursor after the element's end.
  void parse(Parser& parser);

  // Adds at the end of the list; the element takes ownership.
  void appendChild(XmlElement* child);
  void appendAttribute(XmlAttribute* attribute);

  // The first child (attribute) whose name equals `name` byte for byte, or null.
  XmlElement* findChild(const std::string& name) const;
  XmlAttribute* findAttribute(const std::string& name) const;

  // Writes the element and its subtree at nesting level `depth`, one element per line,
  // indented four spaces per level, each line ended with '\n' and flushed.
  static void write(std::ostream& stream, const XmlElement* element, int depth);

  static bool isWritableElementName(const std::string& name);
  static bool isWritableAttributeName(const std::string& name);
  static bool isWritableAttributeValue(const std::string& value);

  std::string prefix;
  std::string name;
  std::string text;
  std::list<XmlAttribute*> attributes;
  std::list<XmlElement*> children;

 private:
  XmlElement(Parser& parser, int depth);
  void parseAt(Parser& parser, int depth);
  // Destroys all children and attribute records and empties both lists.
  void clear() noexcept;
};

}  // namespace OrloReference
