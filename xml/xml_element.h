// Element tree of the Orlo XML library: an element owns its attribute records and its child
// elements; the writer turns a tree into indented text and the element parser reads it back.
// Names, values and texts are raw byte strings: nothing is escaped, decoded or normalised.
// A tree is used by one thread at a time.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <list>
#include <string>

#include "xml/xml_error.h"

namespace Orlo {

class Parser;

// One attribute of an element. `prefix` is always empty: attribute names are never split.
class XmlAttribute {
 public:
  XmlAttribute(std::string name, std::string value, std::string prefix);

  // Records come from a pool of slots (xml/slot_pool.h).
  static void* operator new(std::size_t size);
  static void operator delete(void* record, std::size_t size) noexcept;

  std::string prefix;
  std::string name;
  std::string value;
};

class XmlElement {
 public:
  // Raised by the element parser for markup it cannot read; carries only its message.
  class Exception : public Error {
   public:
    using Error::Error;
  };

  // Deepest nesting the parser accepts; runtime files are three deep. The parser keeps its
  // open elements on the heap, so a level costs no stack, but a deeper tree would only be
  // a crafted one.
  static constexpr int kMaxDepth = 256;

  // Builds an element with an empty prefix and no attributes or children.
  XmlElement(std::string name, std::string text);
  // Reads one element with its subtree from the cursor (see parse). Throws what parse throws;
  // nothing of the partly read subtree is kept.
  explicit XmlElement(Parser& parser);
  // Destroys every child element and attribute record, the last built first, so that the
  // next tree built gets its memory back in order; needs no stack per nesting level.
  ~XmlElement();

  // Elements come from a pool of slots (xml/slot_pool.h).
  static void* operator new(std::size_t size);
  static void operator delete(void* element, std::size_t size) noexcept;

  XmlElement(const XmlElement&) = delete;
  XmlElement& operator=(const XmlElement&) = delete;

  // Loads the file named by the UTF-8 path, turns each CR LF pair into LF and parses the
  // text. Returns a new root owned by the caller. Throws StringUtil::Exception when the
  // file cannot be opened, Parser::Exception or XmlElement::Exception when it cannot be read.
  static XmlElement* parseFile(const std::string& path);
  // Parses the root element of `text` as is (no line-end change). Returns a new root owned
  // by the caller; throws as parseFile does, and XmlElement::Exception for 4 GiB or more.
  static XmlElement* parseText(const std::string& text);

  // Reads one element from the cursor's position into this element: tag name, attributes,
  // text and all children. Leaves the cursor after the element's end. Needs no stack per
  // nesting level. On failure this element keeps what was read of it before the failing
  // child; nothing of that child is kept.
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

  // Whether the writer's output reads back as the same name or value. A value holding only
  // one kind of quote character can be written; one holding both cannot. The rules are
  // those of xml/xml_names.h.
  static bool isWritableElementName(const std::string& name);
  static bool isWritableAttributeName(const std::string& name);
  static bool isWritableAttributeValue(const std::string& value);

  std::string prefix;
  std::string name;
  std::string text;
  std::list<XmlAttribute*> attributes;
  std::list<XmlElement*> children;

 private:
  // Destroys all children and attribute records and empties both lists.
  void clear() noexcept;
};

}  // namespace Orlo
