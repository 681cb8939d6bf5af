// The element parser: a lenient reader of the markup that the writer produces.
//
// It reads in one pass, without recursion: the elements whose content is still being read
// wait on a heap-held stack, so a nesting level costs no stack. Each byte class it asks about
// is one lookup in a table made from the rules of xml/xml_names.h. Every failure leaves the
// cursor where the byte-at-a-time cursor moves of parser.h would have left it, with the same
// message, so what a caller sees does not depend on how the text was scanned.
//
// A text that the tree's document memory holds is read in place: names, values and texts
// view it, each value and text ended by a NUL written where its closing quote (or the byte
// after the trimmed text) stood, its bytes moved together where a CR of a CR LF pair is left
// out. Every byte rewritten lies behind the cursor, so nothing is read after it is changed.
// Any other text is only read, and every string is stored in the tree's resource.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "xml/byte_scan.h"
#include "xml/document_memory.h"
#include "xml/parser.h"
#include "xml/stored_string.h"
#include "xml/string_util.h"
#include "xml/xml_element.h"
#include "xml/xml_names.h"

namespace Orlo {
namespace {

const char kPastEnd[] = "Parse past end of buffer";
const char kWrongCharacter[] = "Skipping wrong character";
// A longer text could hold a string that no ByteString can view.
const char kTooLong[] = "text of 2 GiB or more cannot be parsed";

// Bits of the byte-class table.
enum ByteClass : unsigned char {
  kSpace = 1,
  kNameStart = 2,
  kBeforeValue = 4,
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
    if (precedesAttributeValue(ch)) bits |= kBeforeValue;
    classes.bits[byte] = static_cast<unsigned char>(bits);
  }
  return classes;
}

constexpr ByteClasses kClasses = makeByteClasses();

// The scans for the ends of names, by the bytes of the rules of xml/xml_names.h (checked
// below for every byte), so that they can look at 16 bytes at a time.
inline const char* findTagNameEnd(const char* from, const char* end) {
  return findFirstOf<'\t', '\n', '\r', ' ', '/', '>'>(from, end);
}
inline const char* findTagNameEndOrColon(const char* from, const char* end) {
  return findFirstOf<'\t', '\n', '\r', ' ', '/', '>', ':'>(from, end);
}
inline const char* findAttributeNameEnd(const char* from, const char* end) {
  return findFirstOf<'\t', '\n', '\r', ' ', '/', '>', '='>(from, end);
}
inline const char* findCloseNameEnd(const char* from, const char* end) {
  return findFirstOf<'\t', '\n', '\r', ' ', '>'>(from, end);
}

constexpr bool scansFollowTheRules() {
  for (int byte = 0; byte < 256; ++byte) {
    const char ch = static_cast<char>(static_cast<unsigned char>(byte));
    if (isOneOf<'\t', '\n', '\r', ' ', '/', '>'>(ch) != endsTagName(ch)) return false;
    if (isOneOf<'\t', '\n', '\r', ' ', '/', '>', '='>(ch) != endsAttributeName(ch)) return false;
    if (isOneOf<'\t', '\n', '\r', ' ', '>'>(ch) != endsCloseTagName(ch)) return false;
  }
  return true;
}
static_assert(scansFollowTheRules(), "a scan stops at other bytes than its rule names");

// The first `quote` or CR in [from, end), or `end`.
inline const char* findQuoteOrCr(const char* from, const char* end, char quote) {
  return quote == '"' ? findFirstOf<'"', '\r'>(from, end) : findFirstOf<'\'', '\r'>(from, end);
}

inline bool is(char ch, ByteClass byteClass) {
  return (kClasses.bits[static_cast<unsigned char>(ch)] & byteClass) != 0;
}

// Assigns the part before the first ':' of [start, end) to `prefix` and the rest to `name`;
// without a ':' the prefix is empty.
void assignTagName(const char* start, const char* end, std::string& prefix, std::string& name) {
  const char* colon = findFirst(start, end, ':');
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

// Moves the bytes of [start, end) together over the CR of each CR LF pair, the first CR at
// `cr`; returns the new end. A pair never straddles the ends: a value ends at its quote, a
// trimmed text at a byte that is not white space.
char* leaveOutCrOfPairs(char* cr, char* end) {
  char* out = cr;
  const char* in = cr;
  while (in < end) {
    if (*in == '\r' && in + 1 < end && in[1] == '\n') ++in;
    *out++ = *in++;
  }
  return out;
}

bool equals(std::string_view text, const char* start, const char* end) {
  const std::size_t length = static_cast<std::size_t>(end - start);
  return text.size() == length && (length == 0 || std::memcmp(text.data(), start, length) == 0);
}

// Whether the close tag name [start, end) names `element`, split at its first ':' like a
// tag name. Fills the parts it found, for the message, only when it does not.
bool closes(const XmlElement& element, const char* start, const char* end, std::string& prefix,
            std::string& name) {
  const char* colon = findFirst(start, end, ':');
  const char* nameStart = colon == nullptr ? start : colon + 1;
  const char* prefixEnd = colon == nullptr ? start : colon;
  if (equals(element.prefix, start, prefixEnd) && equals(element.name, nameStart, end)) {
    return true;
  }
  assignTagName(start, end, prefix, name);
  return false;
}

}  // namespace

class XmlElement::Reader {
 public:
  Reader(Parser& parser, std::pmr::memory_resource* memory)
      : parser_(parser),
        at_(parser.current),
        end_(parser.end),
        memory_(memory),
        document_(DocumentMemory::of(memory)),
        crLfAsLf_(parser.lineEnds == LineEnds::kCrLfAsLf),
        inPlace_(document_ != nullptr && document_->holdsInput(parser.current, parser.end)) {}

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
  // Sets a name or prefix to the bytes [start, end): a view in place, a stored copy otherwise.
  void keepName(ByteString& target, const char* start, const char* end) {
    const std::size_t size = static_cast<std::size_t>(end - start);
    if (inPlace_) {
      viewString(target, memory_, start, size);
    } else {
      storeString(target, memory_, std::string_view(start, size));
    }
  }

  // Sets a value or text to the bytes [start, end), under LineEnds::kCrLfAsLf without the CR
  // of each CR LF pair, `cr` the first CR in them (null for none). In place the bytes are
  // moved together and a NUL is written after them, over the byte at `end` or before it:
  // nothing reads those bytes again.
  void keepContent(ByteString& target, const char* start, const char* end, const char* cr) {
    if (inPlace_) {
      char* const first = const_cast<char*>(start);  // the memory's own, writable input
      char* last = const_cast<char*>(end);
      if (cr != nullptr) last = leaveOutCrOfPairs(const_cast<char*>(cr), last);
      *last = '\0';
      viewString(target, memory_, first, static_cast<std::size_t>(last - first));
      return;
    }
    if (cr == nullptr) {
      storeString(target, memory_, textOf(start, end));
      return;
    }
    std::string copy(start, end);
    char* const first = &copy[0];
    char* const last =
        leaveOutCrOfPairs(first + (cr - start), first + static_cast<std::ptrdiff_t>(copy.size()));
    storeString(target, memory_, textOf(first, last));
  }

  // A new empty element or record of the tree's memory, from its document memory without a
  // virtual call where it has one; deleted as any other.
  template <typename T>
  T* build() {
    void* block = document_ != nullptr ? document_->take(sizeof(T))
                                       : memory_->allocate(sizeof(T), alignof(T));
    return ::new (block) T(memory_);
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
    const char* lessThan = findFirst(at_, end_, '<');
    if (lessThan == nullptr) failAt(end_, kPastEnd);
    at_ = lessThan + 1;
  }

  // Passes over "<?...?>" and "<!...>" constructs; the cursor stands after the opening '<'
  // and ends after the '<' of the next tag.
  void skipNonElements() {
    while (at_ < end_ && (*at_ == '!' || *at_ == '?')) {
      if (*at_ == '?') {
        const char* question = findFirst(at_ + 1, end_, '?');
        if (question == nullptr) failAt(end_, kPastEnd);
        at_ = question + 1;
        if (at_ >= end_) failAt(at_, kPastEnd);
        if (*at_ != '>') failAt(at_, kWrongCharacter);
        ++at_;
      } else {
        const char* greater = findFirst(at_, end_, '>');
        if (greater == nullptr) failAt(end_, kPastEnd);
        at_ = greater + 1;
      }
      skipPastNextLessThan();
    }
  }

  // Passes over what precedes a start tag and reads its name, the cursor standing after the
  // '<'; returns where the name starts, the cursor then at the byte that ends it, and sets
  // `colon` to its first ':' (null without one).
  const char* readTagName(const char*& colon) {
    skipNonElements();
    if (at_ >= end_ || !is(*at_, kNameStart)) throwAt(at_, "problem parsing");
    const char* tagStart = at_;
    at_ = findTagNameEndOrColon(at_, end_);
    colon = nullptr;
    if (at_ < end_ && *at_ == ':') {
      colon = at_;
      at_ = findTagNameEnd(at_ + 1, end_);
    }
    if (at_ == end_) failAt(end_, kPastEnd);
    return tagStart;
  }

  // Reads a start tag, the cursor standing after its '<', into `element`: tag name and
  // attributes, and the text up to the first child or end tag. Returns whether the element
  // has content (children or an end tag) still to read, the cursor then after that '<'.
  bool readStart(XmlElement& element) {
    const char* colon;
    const char* tagStart = readTagName(colon);
    if (colon == nullptr) {
      keepName(element.prefix, tagStart, tagStart);
      keepName(element.name, tagStart, at_);
    } else {
      keepName(element.prefix, tagStart, colon);
      keepName(element.name, colon + 1, at_);
    }
    return readRestOfStart(element);
  }

  // Reads a child's start tag name, the cursor standing after its '<', and appends a new
  // child of that name to `parent`.
  XmlElement* startChild(XmlElement& parent) {
    const char* colon;
    const char* tagStart = readTagName(colon);
    std::unique_ptr<XmlElement> child(build<XmlElement>());
    if (colon == nullptr) {
      keepName(child->name, tagStart, at_);
    } else {
      keepName(child->prefix, tagStart, colon);
      keepName(child->name, colon + 1, at_);
    }
    parent.linkChild(child.get());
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
    const char* textEnd = findFirst(at_, end_, '<');
    if (textEnd == nullptr) failAt(end_, kPastEnd);
    at_ = textEnd + 1;
    while (textStart < textEnd && is(*textStart, kSpace)) ++textStart;
    while (textEnd > textStart && is(textEnd[-1], kSpace)) --textEnd;
    if (textStart == textEnd) {
      releaseString(element.text, memory_);
    } else {
      keepContent(element.text, textStart, textEnd,
                  crLfAsLf_ ? findFirst(textStart, textEnd, '\r') : nullptr);
    }
    return true;
  }

  // Reads attributes up to the '/' or '>' that ends the start tag; only a name followed by
  // a quoted value is kept.
  void readAttributes(XmlElement& element) {
    // The cursor in a local: the parse reads bytes through it, and a byte read could alias
    // the member, which would make the compiler store it before each read.
    const char* at = at_;
    const char* const end = end_;
    for (;;) {
      while (at < end && is(*at, kSpace)) ++at;
      if (at < end && (*at == '/' || *at == '>')) break;
      const char* nameStart = at;
      at = findAttributeNameEnd(at, end);
      if (at == end) failAt(end, kPastEnd);
      const char* nameEnd = at;
      if (*at == '/' || *at == '>') continue;
      while (at < end && is(*at, kBeforeValue)) ++at;
      if (at == end || !isValueQuote(*at)) continue;
      const char quote = *at++;
      const char* valueStart = at;
      // Under LineEnds::kCrLfAsLf one scan finds the first CR on the way to the quote.
      const char* valueEnd;
      const char* cr = nullptr;
      if (crLfAsLf_) {
        valueEnd = findQuoteOrCr(at, end, quote);
        if (valueEnd < end && *valueEnd == '\r') {
          cr = valueEnd;
          valueEnd = findFirst(cr + 1, end, quote);
        }
      } else {
        valueEnd = findFirst(at, end, quote);
      }
      if (valueEnd == nullptr || valueEnd == end) failAt(end, kPastEnd);
      at = valueEnd + 1;
      std::unique_ptr<XmlAttribute> attribute(build<XmlAttribute>());
      keepName(attribute->name, nameStart, nameEnd);
      keepContent(attribute->value, valueStart, valueEnd, cr);
      element.linkAttribute(attribute.get());
      attribute.release();
    }
    at_ = at;
  }

  // Reads the end tag of `element`, the cursor standing after its "</", and the white space
  // after it.
  void readEnd(const XmlElement& element) {
    const char* closeStart = at_;
    at_ = findCloseNameEnd(at_, end_);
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
  const bool inPlace_;                       // the text is document_'s input: viewed, rewritten
  XmlElement* unfinished_ = nullptr;         // the root's child being read
};

XmlElement::XmlElement(Parser& parser) : XmlElement(heapMemory()) {
  try {
    parse(parser);
  } catch (...) {
    clear();
    releaseStrings();
    throw;
  }
}

void XmlElement::parse(Parser& parser) {
  if (parser.current<parser.end&& static_cast<std::size_t>(parser.end - parser.current)>
          ByteString::kMaxSize) {
    throw Exception(kTooLong);
  }
  Reader(parser, memory_).read(*this);
}

XmlElement* XmlElement::parseText(std::string_view text, LineEnds lineEnds) {
  // Refused before it is copied, as parse would refuse it.
  if (text.size() > ByteString::kMaxSize) throw Exception(kTooLong);
  // Built as XmlElement(Parser&) builds it, in the root's own memory, which holds the copy it
  // reads in place; on failure deleting the root frees all that was read.
  std::unique_ptr<XmlElement> root(newDocument({}, text.size() * kTreeBytesPerTextByte));
  char* input = DocumentMemory::of(root->memory())->newInput(text.size());
  if (!text.empty()) std::memcpy(input, text.data(), text.size());
  Parser parser(input, static_cast<std::uint32_t>(text.size()), lineEnds);
  root->parse(parser);
  return root.release();
}

XmlElement* XmlElement::parseFile(const std::string& path) {
  FileInputStream stream(path);
  if (!stream.is_open()) throw StringUtil::Exception("unable to open file '" + path + "'");
  // Read into a buffer of the file's size and one byte more, so that the read that fills it
  // is not the last; a file that grows meanwhile moves to a larger one. Never zero-filled.
  const std::streamoff announced = stream.rdbuf()->pubseekoff(0, std::ios_base::end);
  stream.rdbuf()->pubseekoff(0, std::ios_base::beg);
  std::size_t room = announced > 0 ? static_cast<std::size_t>(announced) + 1 : 4096;
  std::unique_ptr<char[]> bytes(new char[room]);
  std::size_t length = 0;
  // A read error ends the text where it happened, as StringUtil::loadFile's.
  for (;;) {
    if (length == room) {
      const std::size_t larger = room + room / 2 + 4096;
      std::unique_ptr<char[]> grown(new char[larger]);
      std::memcpy(grown.get(), bytes.get(), length);
      bytes = std::move(grown);
      room = larger;
    }
    stream.read(bytes.get() + length, static_cast<std::streamsize>(room - length));
    const std::streamsize got = stream.gcount();
    length += got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got <= 0 || !stream) break;
  }
  if (length > ByteString::kMaxSize) throw Exception(kTooLong);
  // Files are written with CR LF line ends; reading them as LF gives back the stored bytes.
  std::unique_ptr<XmlElement> root(newDocument({}, length * kTreeBytesPerTextByte));
  const char* const text = bytes.get();
  DocumentMemory::of(root->memory())->adoptInput(std::move(bytes), room);
  Parser parser(text, static_cast<std::uint32_t>(length), LineEnds::kCrLfAsLf);
  root->parse(parser);
  return root.release();
}

}  // namespace Orlo
