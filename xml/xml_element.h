// Element tree of the Orlo XML library: an element owns its attribute records and its child
// elements; the writer turns a tree into indented text and the element parser reads it back.
// Names, values and texts are raw byte strings: nothing is escaped, decoded or normalised.
// A tree is used by one thread at a time.
//
// Memory: every element and attribute record takes its own memory, and that of its strings
// and list entries, from one memory resource, chosen when it is built. A tree that parseText
// or parseFile builds, and one that newDocument starts, has a document memory of its own
// (xml/document_memory.h) that its root owns: deleting the root frees the whole tree with it
// at once, without destroying its elements one by one. An element built with plain `new`
// takes its memory from the heap, and deleting it destroys its subtree in list order.
// Within a tree every element and record comes from the same resource: appendChild and
// appendAttribute refuse one from another resource. An element or record taken out of a
// document's tree is destroyed before its root.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <list>
#include <memory_resource>
#include <string>
#include <string_view>

#include "xml/parser.h"
#include "xml/xml_error.h"

namespace Orlo {

// The heap as a memory resource: each block its own ::operator new block. Usable at any
// time, during static destruction too.
std::pmr::memory_resource* heapMemory() noexcept;

// One attribute of an element. `prefix` is always empty: attribute names are never split.
class XmlAttribute {
 public:
  // A record whose strings take their memory from `memory`; a record built with plain `new`
  // must use the heap (the default), one built by `new (memory)` the same resource.
  XmlAttribute(std::string_view name, std::string_view value, std::string_view prefix,
               std::pmr::memory_resource* memory = heapMemory());

  // Plain `new` takes the record from the heap, `new (memory)` from `memory`; delete gives it
  // back to the resource it came from.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, std::pmr::memory_resource* memory);
  static void operator delete(void* record, std::size_t size) noexcept;
  static void operator delete(void* record, std::pmr::memory_resource* memory) noexcept;
  ~XmlAttribute();

  // The resource the record and its strings come from.
  std::pmr::memory_resource* memory() const noexcept { return name.get_allocator().resource(); }

  std::pmr::string prefix;
  std::pmr::string name;
  std::pmr::string value;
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

  // Builds an element with an empty prefix and no attributes or children, its strings and
  // lists taking their memory from `memory` (see XmlAttribute's constructor).
  XmlElement(std::string_view name, std::string_view text,
             std::pmr::memory_resource* memory = heapMemory());
  // Reads one element with its subtree from the cursor (see parse), on the heap. Throws what
  // parse throws; nothing of the partly read subtree is kept.
  explicit XmlElement(Parser& parser);
  // The root of a document memory frees that memory, and with it the whole tree, at once.
  // Any other element first destroys every child element, recursively, in list order, then
  // every attribute record in list order, giving their memory back to its resource; needs
  // no stack per nesting level.
  ~XmlElement();

  // As XmlAttribute's.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, std::pmr::memory_resource* memory);
  static void operator delete(void* element, std::size_t size) noexcept;
  static void operator delete(void* element, std::pmr::memory_resource* memory) noexcept;

  XmlElement(const XmlElement&) = delete;
  XmlElement& operator=(const XmlElement&) = delete;

  // Loads the file named by the UTF-8 path and parses it, each CR LF pair read as LF. Returns a new
  // root owned by the caller. Throws StringUtil::Exception when the file cannot be opened,
  // Parser::Exception or XmlElement::Exception when it cannot be read. The tree has a document
  // memory of its own, which the root owns.
  static XmlElement* parseFile(const std::string& path);
  // Parses the root element of `text`, its line ends read as `lineEnds` says (as they stand
  // unless told). Returns a new root owned by the caller, with a document memory as
  // parseFile's; throws as parseFile does, and XmlElement::Exception for 4 GiB or more.
  static XmlElement* parseText(std::string_view text, LineEnds lineEnds = LineEnds::kAsIs);
  // A new root named `name`, empty, owning a new document memory whose first chunk is sized
  // for about `expectedBytes` of tree. Throws std::bad_alloc.
  static XmlElement* newDocument(std::string_view name, std::size_t expectedBytes = 0);

  // A new element or attribute record (empty prefix) built in this element's resource, for
  // this tree; owned by the caller until appended. Throws std::bad_alloc.
  XmlElement* makeElement(std::string_view name, std::string_view text = {}) const;
  XmlAttribute* makeAttribute(std::string_view name, std::string_view value) const;

  // The resource this element, its strings and its lists come from.
  std::pmr::memory_resource* memory() const noexcept { return children.get_allocator().resource(); }

  // Reads one element from the cursor's position into this element: tag name, attributes,
  // text and all children. Leaves the cursor after the element's end. Needs no stack per
  // nesting level. On failure this element keeps what was read of it before the failing
  // child; nothing of that child is kept.
  void parse(Parser& parser);

  // Adds at the end of the list; the element takes ownership. Throws std::invalid_argument,
  // the list unchanged and the caller still the owner, when the child or record comes from
  // another resource than this element: a tree lives in one memory.
  void appendChild(XmlElement* child);
  void appendAttribute(XmlAttribute* attribute);

  // The first child (attribute) whose name equals `name` byte for byte, or null.
  XmlElement* findChild(std::string_view name) const;
  XmlAttribute* findAttribute(std::string_view name) const;

  // Writes the element and its subtree at nesting level `depth`, one element per line,
  // indented four spaces per level, each line ended with '\n' and flushed.
  static void write(std::ostream& stream, const XmlElement* element, int depth);

  // Whether the writer's output reads back as the same name or value. A value holding only
  // one kind of quote character can be written; one holding both cannot. The rules are
  // those of xml/xml_names.h.
  static bool isWritableElementName(std::string_view name);
  static bool isWritableAttributeName(std::string_view name);
  static bool isWritableAttributeValue(std::string_view value);

  std::pmr::string prefix;
  std::pmr::string name;
  std::pmr::string text;
  std::pmr::list<XmlAttribute*> attributes;
  std::pmr::list<XmlElement*> children;

 private:
  // Destroys all children and attribute records, in list order, and empties both lists.
  void clear() noexcept;
  void destroyAttributes() noexcept;
};

}  // namespace Orlo
