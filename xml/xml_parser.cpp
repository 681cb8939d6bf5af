// The element parser: a lenient reader of the markup that the writer produces.
//
// It reads in one pass, without recursion: the elements whose content is still being read
// wait on a heap-held stack, so a nesting level costs no stack. Each byte class it asks about
// is one lookup in a table made from the rules of xml/xml_names.h. Every failure leaves the
// cursor where the byte-at-a-time cursor moves of parser.h would have left it, with the same
// message, so what a caller sees does not depend on how the text was scanned.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "xml/parser.h"
#include "xml/string_util.h"
#include "xml/tree_pools.h"
#include "xml/tree_reserve.h"
#include "xml/xml_element.h"
#include "xml/xml_names.h"

namespace Orlo {
namespace {

const char kPastEnd[] = "Parse past end of buffer";
const char kWrongCharacter[] = "Skipping wrong character";

// Bits of the byte-class table.
enum ByteClass : unsigned char {
  kSpace = 1,
  kNameStart = 2,
  kTagNameEnd = 4,
  kAttributeNameEnd = 8,
  kBeforeValue = 16,
  kCloseNameEnd = 32,
};

struct ByteClasses {
  unsigned char bits[256];
};

constexpr ByteClasses makeByteClasses() {
  ByteClasses classes{};
  for (int byte = 0; byte < 256; ++byte) {
    const char ch = static_cast<char>(static_cast<unsigned char>(byte));
    unsigned bits = 0;
    if (isMarkupSpace(ch)) bits |= kSpace;
    if (isNameStartByte(ch)) bits |= kNameStart;
    if (endsTagName(ch)) bits |= kTagNameEnd;
    if (endsAttributeName(ch)) bits |= kAttributeNameEnd;
    if (precedesAttributeValue(ch)) bits |= kBeforeValue;
    if (endsCloseTagName(ch)) bits |= kCloseNameEnd;
    classes.bits[byte] = static_cast<unsigned char>(bits);
  }
  return classes;
}

constexpr ByteClasses kClasses = makeByteClasses();

inline bool is(char ch, ByteClass byteClass) {
  return (kClasses.bits[static_cast<unsigned char>(ch)] & byteClass) != 0;
}

// The first `ch` in [from, end), or null.
inline const char* findByte(const char* from, const char* end, char ch) {
  if (from >= end) return nullptr;
  return static_cast<const char*>(std::memchr(from, ch, static_cast<std::size_t>(end - from)));
}

// Makes `target` the `length` bytes at `start`. A text that does not fit the string's room
// gets a block of exactly its size: assigning would grow the room by the string's growth
// rule (to at least twice the small-string buffer), heap a large tree pays for per text.
void setText(std::string& target, const char* start, std::size_t length) {
  if (length == 0) {
    target.clear();
  } else if (length <= target.capacity()) {
    target.assign(start, length);
  } else {
    target = std::string(start, length);
  }
}

// Assigns the part before the first ':' of [start, end) to `prefix` and the rest to `name`;
// without a ':' the prefix is empty.
void assignTagName(const char* start, const char* end, std::string& prefix, std::string& name) {
  const char* colon = findByte(start, end, ':');
  if (colon == nullptr) {
    prefix.clear();
    setText(name, start, static_cast<std::size_t>(end - start));
  } else {
    setText(prefix, start, static_cast<std::size_t>(colon - start));
    setText(name, colon + 1, static_cast<std::size_t>(end - colon - 1));
  }
}

bool equals(const std::string& text, const char* start, const char* end) {
  const std::size_t length = static_cast<std::size_t>(end - start);
  return text.size() == length && (length == 0 || std::memcmp(text.data(), start, length) == 0);
}

// Whether the close tag name [start, end) names `element`, split at its first ':' like a
// tag name. Fills the parts it found, for the message, only when it does not.
bool closes(const XmlElement& element, const char* start, const char* end, std::string& prefix,
            std::string& name) {
  const char* colon = findByte(start, end, ':');
  const char* nameStart = colon == nullptr ? start : colon + 1;
  const char* prefixEnd = colon == nullptr ? start : colon;
  if (equals(element.prefix, start, prefixEnd) && equals(element.name, nameStart, end)) {
    return true;
  }
  assignTagName(start, end, prefix, name);
  return false;
}

class TreeReader {
 public:
  explicit TreeReader(Parser& parser)
      : parser_(parser),
        at_(parser.current),
        end_(parser.end),
        elementSlots_(elementPool(), sizeof(XmlElement)),
        recordSlots_(attributePool(), sizeof(XmlAttribute)) {}

  void read(XmlElement& root) {
    // A child joins its parent's list when its start tag is begun. On failure the child of
    // the root being read, with all of it that was read, is taken off again: what the root
    // keeps is what it had before that child.
    try {
      skipPastNextLessThan();
      if (readStart(root)) readContent(root);
    } catch (...) {
      if (unfinished_ != nullptr) {
        root.children.pop_back();
        delete unfinished_;
      }
      throw;
    }
    parser_.current = at_;
  }

 private:
  [[noreturn]] void failAt(const char* position, const char* message) {
    parser_.current = position;
    parser_.fail(message);
  }

  [[noreturn]] void throwAt(const char* position, const std::string& message) {
    parser_.current = position;
    throw XmlElement::Exception(message);
  }

  // Moves past the next '<'.
  void skipPastNextLessThan() {
    const char* lessThan = findByte(at_, end_, '<');
    if (lessThan == nullptr) failAt(end_, kPastEnd);
    at_ = lessThan + 1;
  }

  // Passes over "<?...?>" and "<!...>" constructs; the cursor stands after the opening '<'
  // and ends after the '<' of the next tag.
  void skipNonElements() {
    while (at_ < end_ && (*at_ == '!' || *at_ == '?')) {
      if (*at_ == '?') {
        const char* question = findByte(at_ + 1, end_, '?');
        if (question == nullptr) failAt(end_, kPastEnd);
        at_ = question + 1;
        if (at_ >= end_) failAt(at_, kPastEnd);
        if (*at_ != '>') failAt(at_, kWrongCharacter);
        ++at_;
      } else {
        const char* greater = findByte(at_, end_, '>');
        if (greater == nullptr) failAt(end_, kPastEnd);
        at_ = greater + 1;
      }
      skipPastNextLessThan();
    }
  }

  // Passes over what precedes a start tag and reads its name, the cursor standing after the
  // '<'; returns where the name starts, the cursor then at the byte that ends it.
  const char* readTagName() {
    skipNonElements();
    if (at_ >= end_ || !is(*at_, kNameStart)) throwAt(at_, "problem parsing");
    const char* tagStart = at_;
    while (at_ < end_ && !is(*at_, kTagNameEnd)) ++at_;
    if (at_ == end_) failAt(end_, kPastEnd);
    return tagStart;
  }

  // Reads a start tag, the cursor standing after its '<', into `element`: tag name and
  // attributes, and the text up to the first child or end tag. Returns whether the element
  // has content (children or an end tag) still to read, the cursor then after that '<'.
  bool readStart(XmlElement& element) {
    const char* tagStart = readTagName();
    assignTagName(tagStart, at_, element.prefix, element.name);
    return readRestOfStart(element);
  }

  // Reads a child's start tag name, the cursor standing after its '<', and appends the
  // child to `parent`: an element the reserve kept, or a new one.
  XmlElement* startChild(XmlElement& parent) {
    const char* tagStart = readTagName();
    if (XmlElement* kept = supply_.appendElement(parent.children)) {
      try {
        assignTagName(tagStart, at_, kept->prefix, kept->name);
      } catch (...) {
        // Out of memory: the child leaves with none of its old texts seen.
        parent.children.pop_back();
        delete kept;
        throw;
      }
      return kept;
    }
    // The texts are made before the slot is taken, so that a failing allocation leaves no
    // slot behind; moving them into place cannot fail.
    const char* colon = findByte(tagStart, at_, ':');
    std::string prefix;
    std::string name;
    if (colon == nullptr) {
      name = std::string(tagStart, at_);
    } else {
      prefix = std::string(tagStart, colon);
      name = std::string(colon + 1, at_);
    }
    std::unique_ptr<XmlElement> child(::new (elementSlots_.take())
                                          XmlElement(std::move(name), std::string()));
    child->prefix = std::move(prefix);
    parent.children.push_back(child.get());
    return child.release();
  }

  // Reads the rest of a start tag whose name has been read, as readStart.
  bool readRestOfStart(XmlElement& element) {
    readAttributes(element);

    if (*at_ == '/') {
      ++at_;
      if (at_ >= end_) failAt(at_, kPastEnd);
      if (*at_ != '>') failAt(at_, kWrongCharacter);
      ++at_;
      return false;
    }
    ++at_;
    if (at_ == end_) return false;  // complete without a close tag
    const char* textStart = at_;
    const char* textEnd = findByte(at_, end_, '<');
    if (textEnd == nullptr) failAt(end_, kPastEnd);
    at_ = textEnd + 1;
    while (textStart < textEnd && is(*textStart, kSpace)) ++textStart;
    while (textEnd > textStart && is(textEnd[-1], kSpace)) --textEnd;
    setText(element.text, textStart, static_cast<std::size_t>(textEnd - textStart));
    return true;
  }

  // Reads attributes up to the '/' or '>' that ends the start tag; only a name followed by
  // a quoted value is kept.
  void readAttributes(XmlElement& element) {
    for (;;) {
      while (at_ < end_ && is(*at_, kSpace)) ++at_;
      if (at_ < end_ && (*at_ == '/' || *at_ == '>')) return;
      const char* nameStart = at_;
      while (at_ < end_ && !is(*at_, kAttributeNameEnd)) ++at_;
      if (at_ == end_) failAt(end_, kPastEnd);
      const char* nameEnd = at_;
      if (*at_ == '/' || *at_ == '>') continue;
      while (at_ < end_ && is(*at_, kBeforeValue)) ++at_;
      if (at_ == end_ || !isValueQuote(*at_)) continue;
      const char quote = *at_++;
      const char* valueStart = at_;
      const char* valueEnd = findByte(at_, end_, quote);
      if (valueEnd == nullptr) failAt(end_, kPastEnd);
      at_ = valueEnd + 1;
      if (XmlAttribute* kept = supply_.appendRecord(element.attributes)) {
        try {
          setText(kept->name, nameStart, static_cast<std::size_t>(nameEnd - nameStart));
          setText(kept->value, valueStart, static_cast<std::size_t>(valueEnd - valueStart));
        } catch (...) {
          // Out of memory: as for a new record, the element gains none.
          element.attributes.pop_back();
          delete kept;
          throw;
        }
        continue;
      }
      // Built in a slot of the supply from texts made before the slot is taken, as a child:
      // the record is deleted as any other.
      std::string name(nameStart, nameEnd);
      std::string value(valueStart, valueEnd);
      std::unique_ptr<XmlAttribute> attribute(::new (recordSlots_.take()) XmlAttribute(
          std::move(name), std::move(value), std::string()));
      element.attributes.push_back(attribute.get());
      attribute.release();
    }
  }

  // Reads the end tag of `element`, the cursor standing after its "</", and the white space
  // after it.
  void readEnd(const XmlElement& element) {
    const char* closeStart = at_;
    while (at_ < end_ && !is(*at_, kCloseNameEnd)) ++at_;
    if (at_ == end_) failAt(end_, kPastEnd);
    std::string closePrefix;
    std::string closeName;
    if (!closes(element, closeStart, at_, closePrefix, closeName)) {
      throwAt(at_, "expecting close tag for " + element.prefix + ":" + element.name +
                       ", but found " + closePrefix + ":" + closeName);
    }
    ++at_;
    while (at_ < end_ && is(*at_, kSpace)) ++at_;
  }

  // Reads the children and end tag of `root`, and so of every element below it.
  void readContent(XmlElement& root) {
    // open[i] is the element at depth i + 1 whose content is being read.
    std::vector<XmlElement*> open;
    XmlElement* top = &root;
    for (;;) {
      // The cursor stands after the '<' of a child or of the end tag of `top`.
      if (at_ < end_ && *at_ == '/') {
        ++at_;
        readEnd(*top);
        if (open.empty()) return;
        open.pop_back();
        top = open.empty() ? &root : open.back();
        if (top == &root) unfinished_ = nullptr;
        skipPastNextLessThan();
        continue;
      }
      const int depth = static_cast<int>(open.size()) + 1;
      if (depth >= XmlElement::kMaxDepth) {
        throwAt(at_ - 1,
                "elements nested deeper than " + std::to_string(XmlElement::kMaxDepth) + " levels");
      }
      XmlElement* child = startChild(*top);
      if (top == &root) unfinished_ = child;
      if (readRestOfStart(*child)) {
        open.push_back(child);
        top = child;
      } else {
        if (top == &root) unfinished_ = nullptr;
        skipPastNextLessThan();
      }
    }
  }

  Parser& parser_;
  const char* at_;
  const char* const end_;
  SlotSupply elementSlots_;
  SlotSupply recordSlots_;
  TreeSupply supply_;
  XmlElement* unfinished_ = nullptr;  // the root's child being read
};

}  // namespace

XmlElement::XmlElement(Parser& parser) {
  try {
    parse(parser);
  } catch (...) {
    clear();
    throw;
  }
}

void XmlElement::parse(Parser& parser) {
  TreeReader(parser).read(*this);
}

XmlElement* XmlElement::parseText(const std::string& text) {
  // The cursor counts with 32 bits; a longer text is refused rather than read in part.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw Exception("text of 4 GiB or more cannot be parsed");
  }
  Parser parser(text.data(), static_cast<std::uint32_t>(text.size()));
  return new XmlElement(parser);
}

XmlElement* XmlElement::parseFile(const std::string& path) {
  // Files are written with CR LF line ends; reading them as LF gives back the stored bytes.
  return parseText(StringUtil::normalizeLineEnds(StringUtil::loadFile(path)));
}

}  // namespace Orlo
