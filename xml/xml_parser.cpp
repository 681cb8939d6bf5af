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

#include "xml/document_memory.h"
#include "xml/parser.h"
#include "xml/string_util.h"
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

// Assigns the part before the first ':' of [start, end) to `prefix` and the rest to `name`;
// without a ':' the prefix is empty.
void assignTagName(const char* start, const char* end, std::string& prefix, std::string& name) {
  const char* colon = findByte(start, end, ':');
  if (colon == nullptr) {
    prefix.clear();
    name.assign(start, end);
  } else {
    prefix.assign(start, colon);
    name.assign(colon + 1, end);
  }
}

std::string_view textOf(const char* start, const char* end) {
  return std::string_view(start, static_cast<std::size_t>(end - start));
}

bool equals(std::string_view text, const char* start, const char* end) {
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
  TreeReader(Parser& parser, std::pmr::memory_resource* memory)
      : parser_(parser),
        at_(parser.current),
        end_(parser.end),
        memory_(memory),
        document_(DocumentMemory::of(memory)),
        crLfAsLf_(parser.lineEnds == LineEnds::kCrLfAsLf) {}

  void read(XmlElement& root) {
    // A child joins its parent's list when its start tag is begun. On failure the child of
    // the root being read, with all of it that was read, is taken off again: what the root
    // keeps is what it had before that child.
    const DocumentMemory::Bulk bulk(document_);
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
  // The bytes [start, end) as a string of the tree's memory, its room their size: assigning
  // would grow a string's room by its growth rule, which a large tree pays for per text.
  std::pmr::string exactText(const char* start, const char* end) const {
    return std::pmr::string(start, end, memory_);
  }

  // The bytes [start, end) of a text or value as the tree keeps them: under
  // LineEnds::kCrLfAsLf without the CR of each CR LF pair. A pair never straddles the ends:
  // a value ends at its quote, a trimmed text at a byte that is not white space.
  std::pmr::string contentText(const char* start, const char* end) const {
    const char* cr = crLfAsLf_ ? findByte(start, end, '\r') : nullptr;
    if (cr == nullptr) return exactText(start, end);
    std::pmr::string text(memory_);
    text.reserve(static_cast<std::size_t>(end - start));
    while (cr != nullptr) {
      const bool pair = cr + 1 < end && cr[1] == '\n';
      text.append(start, pair ? cr : cr + 1);
      start = cr + 1;
      cr = findByte(start, end, '\r');
    }
    text.append(start, end);
    return text;
  }

  // A new element or record of the tree's memory, from its document memory without a virtual
  // call where it has one; deleted as any other.
  template <typename T, typename... Texts>
  T* build(Texts... texts) {
    if (document_ == nullptr) return new (memory_) T(texts..., memory_);
    void* block = document_->take(sizeof(T));
    try {
      return ::new (block) T(texts..., memory_);
    } catch (...) {
      memory_->deallocate(block, sizeof(T), alignof(T));
      throw;
    }
  }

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
    const char* colon = findByte(tagStart, at_, ':');
    if (colon == nullptr) {
      element.prefix.clear();
      element.name = exactText(tagStart, at_);
    } else {
      element.prefix = exactText(tagStart, colon);
      element.name = exactText(colon + 1, at_);
    }
    return readRestOfStart(element);
  }

  // Reads a child's start tag name, the cursor standing after its '<', and appends a new
  // child of that name to `parent`.
  XmlElement* startChild(XmlElement& parent) {
    const char* tagStart = readTagName();
    const char* colon = findByte(tagStart, at_, ':');
    std::unique_ptr<XmlElement> child(build<XmlElement>(
        colon == nullptr ? textOf(tagStart, at_) : textOf(colon + 1, at_), std::string_view()));
    if (colon != nullptr) child->prefix = exactText(tagStart, colon);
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
    if (textStart == textEnd) {
      element.text.clear();
    } else {
      element.text = contentText(textStart, textEnd);
    }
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
      const bool plain = !crLfAsLf_ || findByte(valueStart, valueEnd, '\r') == nullptr;
      std::unique_ptr<XmlAttribute> attribute(build<XmlAttribute>(
          textOf(nameStart, nameEnd), plain ? textOf(valueStart, valueEnd) : std::string_view(),
          std::string_view()));
      if (!plain) attribute->value = contentText(valueStart, valueEnd);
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
      throwAt(at_, "expecting close tag for " + std::string(element.prefix) + ":" +
                       std::string(element.name) + ", but found " + closePrefix + ":" + closeName);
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
  std::pmr::memory_resource* const memory_;  // the root's, for every element and record
  DocumentMemory* const document_;           // memory_, when it is a document memory
  const bool crLfAsLf_;                      // LineEnds::kCrLfAsLf
  XmlElement* unfinished_ = nullptr;         // the root's child being read
};

}  // namespace

XmlElement::XmlElement(Parser& parser) : XmlElement({}, {}) {
  try {
    parse(parser);
  } catch (...) {
    clear();
    throw;
  }
}

void XmlElement::parse(Parser& parser) {
  TreeReader(parser, memory()).read(*this);
}

XmlElement* XmlElement::parseText(std::string_view text, LineEnds lineEnds) {
  // The cursor counts with 32 bits; a longer text is refused rather than read in part.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw Exception("text of 4 GiB or more cannot be parsed");
  }
  // A runtime file's tree takes about five times its text.
  constexpr std::size_t kTreeBytesPerTextByte = 5;
  Parser parser(text.data(), static_cast<std::uint32_t>(text.size()), lineEnds);
  // Built as XmlElement(Parser&) builds it, in the root's own memory; on failure deleting
  // the root frees all that was read.
  std::unique_ptr<XmlElement> root(newDocument({}, text.size() * kTreeBytesPerTextByte));
  root->parse(parser);
  return root.release();
}

XmlElement* XmlElement::parseFile(const std::string& path) {
  // Files are written with CR LF line ends; reading them as LF gives back the stored bytes.
  return parseText(StringUtil::loadFile(path), LineEnds::kCrLfAsLf);
}

}  // namespace Orlo
