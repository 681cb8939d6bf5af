// Element tree of the Orlo XML library: an element owns its attribute records and its child
// elements; the writer turns a tree into indented text and the element parser reads it back.
// Names, values and texts are raw byte strings: nothing is escaped, decoded or normalised.
// A tree is used by one thread at a time.
//
// Memory: every element and attribute record comes from one memory resource, chosen when it
// is built, and so does every string it stores. A tree that parseText or parseFile builds,
// and one that newDocument starts, has a document memory of its own (xml/document_memory.h)
// that its root owns: deleting the root frees the whole tree with it at once, without
// destroying its elements one by one. An element built with plain `new` takes its memory from
// the heap, and deleting it destroys its subtree in list order. Within a tree every element
// and record comes from the same resource: appendChild and appendAttribute refuse one from
// another resource. An element or record taken out of a document's tree is destroyed before
// its root.
//
// Strings (ByteString, xml/byte_string.h) are views. A string read in place views the text the
// document memory holds (parseText's copy, parseFile's read of the file): the parse ends each
// value and text with a NUL where its closing quote (or the byte after the trimmed text)
// stood, and under LineEnds::kCrLfAsLf moves its bytes together where it leaves out a CR. A
// string stored otherwise (built, set, or read from a cursor over a text the tree does not
// hold) is a block of the element's or record's resource holding its bytes and a NUL, given
// back when the string is set again or its holder is destroyed. A value or text therefore
// stays valid, and NUL-terminated, until it is set again or its holder is destroyed.
// Lists (XmlList, xml/xml_list.h) are linked through their members.
//
// Size: a string is 12 bytes (its stored bit is the top bit of its size), so on 64-bit
// targets an element is 80 bytes and a record 48, and an endpoint of a runtime file (one
// element and two records) 176 bytes of tree beside the text it views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory_resource>
#include <string>
#include <string_view>

#include "xml/byte_string.h"
#include "xml/parser.h"
#include "xml/xml_error.h"
#include "xml/xml_list.h"

namespace Orlo {

// The heap as a memory resource: each block its own ::operator new block. Usable at any
// time, during static destruction too.
std::pmr::memory_resource* heapMemory() noexcept;

// One attribute of an element: 48 bytes on 64-bit targets. Its prefix is always empty, one
// string shared by every record: attribute names are never split at ':'.
class XmlAttribute {
 public:
  // A record whose strings are copies in `memory`; a record built with plain `new` must use
  // the heap (the default), one built by `new (memory)` the same resource. `prefix` must be
  // empty: a record has none to hold. Throws std::invalid_argument for a prefix that is not
  // empty, std::bad_alloc, and std::length_error for a string longer than
  // ByteString::kMaxSize; nothing is then built.
  XmlAttribute(std::string_view name, std::string_view value, std::string_view prefix,
               std::pmr::memory_resource* memory = heapMemory());

  // Plain `new` takes the record from the heap, `new (memory)` from `memory`; delete gives it
  // back to the resource it came from.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, std::pmr::memory_resource* memory);
  static void operator delete(void* record, std::size_t size) noexcept;
  static void operator delete(void* record, std::pmr::memory_resource* memory) noexcept;
  // Gives back the strings it stored.
  ~XmlAttribute();

  XmlAttribute(const XmlAttribute&) = delete;
  XmlAttribute& operator=(const XmlAttribute&) = delete;

  // The resource the record and its stored strings come from.
  std::pmr::memory_resource* memory() const noexcept { return memory_; }

  // Stores a copy of `value` (with a NUL after it) in the record's resource and gives back
  // the block the old value stored, if any. Throws std::bad_alloc, and std::length_error for
  // a value longer than ByteString::kMaxSize; the value is then unchanged.
  void setValue(std::string_view value);

  static const ByteString prefix;  // always empty
  ByteString name;
  ByteString value;

 private:
  friend class XmlElement;
  template <typename>
  friend class XmlList;

  // A record of `memory` with empty strings, which the parser fills.
  explicit XmlAttribute(std::pmr::memory_resource* memory) noexcept : memory_(memory) {}
  void releaseStrings() noexcept;

  std::pmr::memory_resource* memory_;
  XmlAttribute* next_ = nullptr;
  XmlAttribute* previous_ = nullptr;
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
  // About what a runtime file's tree takes per byte of its text, besides the text: what a
  // parse sizes its document memory's first chunk from.
  static constexpr std::size_t kTreeBytesPerTextByte = 2;

  // Builds an element with an empty prefix and no attributes or children, its strings copies
  // in `memory` (see XmlAttribute's constructor).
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

  // Loads the file named by the UTF-8 path into a buffer its document memory holds and parses
  // it in place, each CR LF pair read as LF. Returns a new root owned by the caller. Throws
  // StringUtil::Exception when the file cannot be opened, Parser::Exception or
  // XmlElement::Exception when it cannot be read (a file of 2 GiB or more cannot, as for
  // parseText). The tree has a document memory of its own, which the root owns.
  static XmlElement* parseFile(const std::string& path);
  // Parses the root element of `text`, its line ends read as `lineEnds` says (as they stand
  // unless told), from one copy of it that the document memory holds. Returns a new root
  // owned by the caller, with a document memory as parseFile's; throws as parseFile does, and
  // XmlElement::Exception for 2 GiB or more (ByteString::kMaxSize: every string viewed in
  // the text must fit a ByteString).
  static XmlElement* parseText(std::string_view text, LineEnds lineEnds = LineEnds::kAsIs);
  // A new root named `name`, empty, owning a new document memory whose first chunk is sized
  // for about `expectedBytes` of tree. Throws std::bad_alloc.
  static XmlElement* newDocument(std::string_view name, std::size_t expectedBytes = 0);

  // A new element or attribute record (empty prefix) built in this element's resource, for
  // this tree; owned by the caller until appended. Throws std::bad_alloc.
  XmlElement* makeElement(std::string_view name, std::string_view text = {}) const;
  XmlAttribute* makeAttribute(std::string_view name, std::string_view value) const;

  // The resource this element and its stored strings come from.
  std::pmr::memory_resource* memory() const noexcept { return memory_; }

  // Reads one element from the cursor's position into this element: tag name, attributes,
  // text and all children. Leaves the cursor after the element's end. Needs no stack per
  // nesting level. On failure this element keeps what was read of it before the failing
  // child; nothing of that child is kept. Where the cursor's text is the one this element's
  // document memory holds, the tree views it and the parse rewrites it (see above);
  // otherwise every string is stored. Throws XmlElement::Exception, having read nothing, when
  // more than ByteString::kMaxSize bytes follow the cursor.
  void parse(Parser& parser);

  // Store a copy of the bytes (with a NUL after them) in the element's resource, giving back
  // the block the old string stored, if any. Throws std::bad_alloc, and std::length_error for
  // a string longer than ByteString::kMaxSize; the string is then unchanged. The name is set
  // when the element is built and never changed.
  void setPrefix(std::string_view prefix);
  void setText(std::string_view text);

  // Adds at the end of the list, linked through itself: takes no memory, and the child or
  // record must be in no list. The element takes ownership. Throws std::invalid_argument,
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

  ByteString prefix;
  ByteString name;
  ByteString text;
  XmlList<XmlAttribute> attributes;
  XmlList<XmlElement> children;

 private:
  friend class XmlList<XmlElement>;
  class Reader;

  // An element of `memory` with empty strings, which the parser fills.
  explicit XmlElement(std::pmr::memory_resource* memory) noexcept : memory_(memory) {}
  // Links a child or record of this element's resource at the end, unchecked (the parser).
  void linkChild(XmlElement* child) noexcept { children.push_back(child); }
  void linkAttribute(XmlAttribute* attribute) noexcept { attributes.push_back(attribute); }
  // Destroys all children and attribute records, in list order, and empties both lists.
  void clear() noexcept;
  void destroyAttributes() noexcept;
  void releaseStrings() noexcept;

  std::pmr::memory_resource* memory_;
  XmlElement* next_ = nullptr;
  XmlElement* previous_ = nullptr;
};

static_assert(sizeof(void*) != 8 || sizeof(XmlAttribute) == 48,
              "a record is two strings, its resource and two links");
static_assert(sizeof(void*) != 8 || sizeof(XmlElement) == 80,
              "an element is three strings, two lists, its resource and two links");

}  // namespace Orlo
