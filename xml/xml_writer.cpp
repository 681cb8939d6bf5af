// The writer: one element per line, indented four spaces per nesting level.
//
// Each line is put together in one buffer, its length known beforehand, and handed to the
// stream in one write, then the stream is flushed: the stream sees the same bytes and the
// same flushes as if each part were written on its own, at a fraction of the calls. The
// rendering into a string hands the same lines to the string instead of a stream.
#include "xml/xml_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "xml/byte_scan.h"
#include "xml/xml_element.h"

namespace Orlo {
namespace {

// Up to this many bytes of indent are put in the line's buffer; a deeper level's indent goes
// straight to the lines (it starts the line), so that no level needs a large buffer.
constexpr long long kMaxBufferedIndentBytes = 4096;

// Lines to a stream: each written whole, then flushed.
class StreamLines {
 public:
  explicit StreamLines(std::ostream& stream) : stream_(stream) {}

  void put(const char* data, std::size_t size) {
    stream_.write(data, static_cast<std::streamsize>(size));
  }
  void endLine(const char* data, std::size_t size) {
    put(data, size);
    stream_.flush();
  }
  // Lines are put together in the writer's buffer.
  static char* lineSpace(std::size_t) { return nullptr; }
  static void endLineInPlace(std::size_t) {}

 private:
  std::ostream& stream_;
};

// Lines appended to a string, every line feed as CR LF.
class CrLfLines {
 public:
  explicit CrLfLines(std::string& bytes) : bytes_(bytes) {}

  void put(const char* data, std::size_t size) {
    const char* from = data;
    const char* const end = data + size;
    while (from < end) {
      const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
      const char* lineEnd = found != nullptr ? static_cast<const char*>(found) : end;
      bytes_.append(from, static_cast<std::size_t>(lineEnd - from));
      if (lineEnd == end) break;
      bytes_.append("\r\n", 2);
      from = lineEnd + 1;
    }
  }
  void endLine(const char* data, std::size_t size) { put(data, size); }
  static char* lineSpace(std::size_t) { return nullptr; }
  static void endLineInPlace(std::size_t) {}

 private:
  std::string& bytes_;
};

// Lines copied into a fixed buffer, every line feed as CR LF, the buffer handed to the sink
// each time it is full. Told that no part of the tree holds a line feed (`plain`), it takes
// each line's one line feed, its last byte, as CR LF without looking at the rest.
class BlockLines {
 public:
  BlockLines(ByteSink& sink, char* buffer, std::size_t capacity, bool plain)
      : sink_(sink), buffer_(buffer), end_(buffer + capacity), at_(buffer), plain_(plain) {}

  void put(const char* data, std::size_t size) {
    const char* from = data;
    const char* const end = data + size;
    while (from < end && ok_) {
      // One byte is kept free, so that a line feed's CR and LF always fit together.
      if (end_ - at_ < 2) flush();
      const std::size_t room = static_cast<std::size_t>(end_ - at_) - 1;
      const std::size_t wanted = static_cast<std::size_t>(end - from);
      const std::size_t take = wanted < room ? wanted : room;
      const void* found = std::memchr(from, '\n', take);
      const std::size_t run = found != nullptr
                                  ? static_cast<std::size_t>(static_cast<const char*>(found) - from)
                                  : take;
      std::memcpy(at_, from, run);
      at_ += run;
      from += run;
      if (found != nullptr) {
        *at_++ = '\r';
        *at_++ = '\n';
        ++from;
      }
    }
  }
  void endLine(const char* data, std::size_t size) {
    if (!plain_) {
      put(data, size);
      return;
    }
    putAsIs(data, size - 1);
    if (end_ - at_ < 2) flush();
    *at_++ = '\r';
    *at_++ = '\n';
  }

  // Where a line of `size` bytes, its last one its line feed, can be put together in the
  // buffer itself: when no part holds a line feed and the line and its CR fit in what is left
  // of the buffer (a line that would reach past it is copied in, so that every block but the
  // last is full); null otherwise.
  char* lineSpace(std::size_t size) const {
    return plain_ && ok_ && static_cast<std::size_t>(end_ - at_) > size ? at_ : nullptr;
  }
  // Takes the line of `size` bytes put together at lineSpace's place, its line feed as CR LF.
  void endLineInPlace(std::size_t size) {
    at_[size - 1] = '\r';
    at_[size] = '\n';
    at_ += size + 1;
    if (at_ == end_) flush();
  }

  // Takes `size` bytes without a change of their line feeds.
  void putAsIs(const char* data, std::size_t size) {
    while (size > 0 && ok_) {
      if (at_ == end_) flush();
      const std::size_t room = static_cast<std::size_t>(end_ - at_);
      const std::size_t take = size < room ? size : room;
      std::memcpy(at_, data, take);
      at_ += take;
      data += take;
      size -= take;
    }
  }

  // Hands over what is left in the buffer; whether every block was taken.
  bool finish() {
    if (at_ != buffer_ && ok_) flush();
    return ok_;
  }

 private:
  void flush() {
    ok_ = ok_ && sink_.put(buffer_, static_cast<std::size_t>(at_ - buffer_));
    at_ = buffer_;
  }

  ByteSink& sink_;
  char* const buffer_;
  char* const end_;
  char* at_;
  const bool plain_;
  bool ok_ = true;
};

// The bytes of the line buffer that a line of `length` bytes after an indent of `depth`
// levels uses: the buffered part of its indent and the line.
std::size_t lineBufferBytes(long long depth, std::size_t length) {
  const long long indent = depth > 0 ? depth * 4 : 0;
  return (indent <= kMaxBufferedIndentBytes ? static_cast<std::size_t>(indent) : 0) + length;
}

template <typename Lines>
class LineWriter {
 public:
  // Lines put together in `line`, which grows as a line needs (up to its capacity first).
  // Told that no value holds a double quote (`doubleQuotes`), it encloses every value in
  // double quotes without looking.
  LineWriter(Lines& lines, std::string& line, bool doubleQuotes = false)
      : lines_(lines), line_(line), doubleQuotes_(doubleQuotes) {}

  // Writes the start of the element. Returns true when its children and end line are still
  // to be written; a nameless element writes nothing at all.
  bool writeStart(const XmlElement* element, long long depth) {
    if (element->name.empty()) return false;
    const bool leaf = element->children.empty();
    const bool selfClosing = leaf && element->text.empty();
    const std::string_view name = element->name;
    // The line's length first, so that it is put together in place without a check per part.
    std::size_t length = 1 + name.size() + (selfClosing ? 2 : 1) + 1;
    for (const XmlAttribute* attribute : element->attributes) {
      length += 4 + attribute->name.size() + attribute->value.size();
    }
    if (!selfClosing) length += element->text.size() + (leaf ? 3 + name.size() : 0);
    char* at = startLine(depth, length);
    *at++ = '<';
    at = put(at, name);
    for (const XmlAttribute* attribute : element->attributes) {
      const char quote = doubleQuotes_ ? '"' : quoteFor(attribute->value);
      *at++ = ' ';
      at = put(at, attribute->name);
      *at++ = '=';
      *at++ = quote;
      at = put(at, attribute->value);
      *at++ = quote;
    }
    if (selfClosing) {
      *at++ = '/';
      *at++ = '>';
    } else {
      *at++ = '>';
      at = put(at, element->text);
      if (leaf) at = putCloseTag(at, name);
    }
    *at = '\n';
    endLine();
    return !leaf;
  }

  void writeEnd(const XmlElement* element, long long depth) {
    char* at = startLine(depth, 3 + element->name.size() + 1);
    at = putCloseTag(at, element->name);
    *at = '\n';
    endLine();
  }

 private:
  // A value is enclosed in double quotes unless it holds one and no apostrophe: then in
  // apostrophes, which the parser reads back exactly.
  static char quoteFor(std::string_view value) {
    if (std::memchr(value.data(), '"', value.size()) == nullptr) return '"';
    return std::memchr(value.data(), '\'', value.size()) != nullptr ? '"' : '\'';
  }

  // Copies a part into the line. Most parts are a few bytes (names, numbers): up to 16 are
  // moved as two overlapping words, without a call.
  static char* put(char* at, std::string_view text) {
    const char* const from = text.data();
    const std::size_t size = text.size();
    if (size > 16) {
      std::memcpy(at, from, size);
    } else if (size >= 8) {
      moveOverlapping<std::uint64_t>(at, from, size);
    } else if (size >= 4) {
      moveOverlapping<std::uint32_t>(at, from, size);
    } else if (size > 0) {
      at[0] = from[0];
      at[size / 2] = from[size / 2];
      at[size - 1] = from[size - 1];
    }
    return at + size;
  }

  // Copies `size` bytes, from one to two words' worth, as the first and the last word.
  template <typename Word>
  static void moveOverlapping(char* at, const char* from, std::size_t size) {
    Word first;
    Word last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + size - sizeof last, sizeof last);
    std::memcpy(at, &first, sizeof first);
    std::memcpy(at + size - sizeof last, &last, sizeof last);
  }

  static char* putCloseTag(char* at, std::string_view name) {
    *at++ = '<';
    *at++ = '/';
    at = put(at, name);
    *at++ = '>';
    return at;
  }

  // Starts a line at nesting level `depth` whose content after the indent is `length`
  // bytes; returns where that content goes.
  char* startLine(long long depth, std::size_t length) {
    constexpr long long kMaxBufferedIndent = kMaxBufferedIndentBytes;
    static const char kSpaces[] =
        "                                                                ";
    constexpr long long kChunk = static_cast<long long>(sizeof kSpaces) - 1;
    const long long indent = depth > 0 ? depth * 4 : 0;
    const bool buffered = indent <= kMaxBufferedIndent;
    if (!buffered) {
      for (long long left = indent; left > 0; left -= kChunk) {
        lines_.put(kSpaces, static_cast<std::size_t>(left < kChunk ? left : kChunk));
      }
    }
    const std::size_t spaces = buffered ? static_cast<std::size_t>(indent) : 0;
    used_ = spaces + length;
    // Straight into the lines' own buffer where they have the room, else into the line's.
    char* start = lines_.lineSpace(used_);
    inPlace_ = start != nullptr;
    if (!inPlace_) {
      if (used_ > line_.size())
        line_.resize(used_ <= line_.capacity() ? line_.capacity() : used_ * 2);
      start = &line_[0];
    }
    std::memset(start, ' ', spaces);
    return start + spaces;
  }

  void endLine() {
    if (inPlace_) {
      lines_.endLineInPlace(used_);
    } else {
      lines_.endLine(line_.data(), used_);
    }
  }

  Lines& lines_;
  std::string& line_;  // the line's buffer; only its first used_ bytes count
  const bool doubleQuotes_;
  std::size_t used_ = 0;  // length of the line being written
  bool inPlace_ = false;  // whether it is written in the lines' buffer
};

// The line feeds in a part, which holds one (texts seldom do).
std::uint64_t lineFeedsIn(std::string_view text) {
  std::uint64_t lineFeeds = 0;
  const char* from = text.data();
  const char* const end = from + text.size();
  while (from < end) {
    const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
    if (found == nullptr) break;
    ++lineFeeds;
    from = static_cast<const char*>(found) + 1;
  }
  return lineFeeds;
}

// What LineWriter writes as CR LF lines, counted part by part without writing.
class LineMeasure {
 public:
  bool writeStart(const XmlElement* element, long long depth) {
    if (element->name.empty()) return false;
    const bool leaf = element->children.empty();
    const bool selfClosing = leaf && element->text.empty();
    look(element->name);
    std::size_t raw = 1 + element->name.size() + (selfClosing ? 2 : 1) + 1;
    for (const XmlAttribute* attribute : element->attributes) {
      look(attribute->name);
      lookAtValue(attribute->value);
      raw += 4 + attribute->name.size() + attribute->value.size();
    }
    if (!selfClosing) {
      look(element->text);
      raw += element->text.size();
      if (leaf) {
        look(element->name);  // the close tag's
        raw += 3 + element->name.size();
      }
    }
    addLine(depth, raw);
    return !leaf;
  }
  void writeEnd(const XmlElement* element, long long depth) {
    look(element->name);
    addLine(depth, 3 + element->name.size() + 1);
  }
  // The bytes of the CR LF lines: every byte of each line, its line feed as two, and every
  // line feed inside a part as two.
  std::uint64_t total() const { return total_ + lineFeeds_; }
  // The most line buffer one line takes.
  std::size_t longestLine() const { return longestLine_; }
  // Whether no part holds a line feed: each line's only one is its last byte.
  bool plain() const { return lineFeeds_ == 0; }
  // Whether no value holds a double quote: every value is enclosed in double quotes.
  bool doubleQuotesOnly() const { return !doubleQuoteInValue_; }

 private:
  static std::uint64_t indent(long long depth) {
    return depth > 0 ? static_cast<std::uint64_t>(depth) * 4 : 0;
  }
  void look(std::string_view part) {
    if (containsAnyOf<'\n'>(part.data(), part.size())) lineFeeds_ += lineFeedsIn(part);
  }
  void lookAtValue(std::string_view value) {
    if (!containsAnyOf<'\n', '"'>(value.data(), value.size())) return;
    lineFeeds_ += lineFeedsIn(value);
    if (std::memchr(value.data(), '"', value.size()) != nullptr) doubleQuoteInValue_ = true;
  }
  // A line of `raw` bytes after its indent, its line feed included.
  void addLine(long long depth, std::size_t raw) {
    total_ += indent(depth) + raw + 1;
    const std::size_t bytes = lineBufferBytes(depth, raw);
    if (bytes > longestLine_) longestLine_ = bytes;
  }
  std::uint64_t total_ = 0;
  std::uint64_t lineFeeds_ = 0;
  std::size_t longestLine_ = 0;
  bool doubleQuoteInValue_ = false;
};

// An element whose children are being walked, and the next of them.
struct Open {
  const XmlElement* element;
  long long depth;
  XmlList<XmlElement>::const_iterator next;
};

// Walks the tree in writing order, handing `writer` each element's start and end. The open
// elements wait in `open` (an explicit stack instead of recursion, so that no tree is too
// deep), which grows as the nesting needs (up to its capacity first). Returns the most
// elements that were open at once.
template <typename Writer>
std::size_t walkTree(Writer& writer, const XmlElement* element, int depth,
                     std::vector<Open>& open) {
  open.clear();
  if (!writer.writeStart(element, depth)) return 0;
  std::size_t deepest = 1;
  open.push_back({element, depth, element->children.begin()});
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.element->children.end()) {
      writer.writeEnd(top.element, top.depth);
      open.pop_back();
      continue;
    }
    const XmlElement* child = *top.next++;
    const long long childDepth = top.depth + 1;
    if (writer.writeStart(child, childDepth)) {
      open.push_back({child, childDepth, child->children.begin()});
      if (open.size() > deepest) deepest = open.size();
    }
  }
  return deepest;
}

template <typename Lines>
void writeTree(Lines& lines, const XmlElement* element, int depth) {
  std::string line;
  std::vector<Open> open;
  LineWriter<Lines> writer(lines, line);
  walkTree(writer, element, depth, open);
}

}  // namespace

void XmlElement::write(std::ostream& stream, const XmlElement* element, int depth) {
  StreamLines lines(stream);
  writeTree(lines, element, depth);
}

void writeCrLf(std::string& bytes, const XmlElement* element, int depth) {
  CrLfLines lines(bytes);
  writeTree(lines, element, depth);
}

struct CrLfRendering::Room {
  std::string line;
  std::vector<Open> open;
};

CrLfRendering::CrLfRendering(std::string_view head, const XmlElement* element, int depth)
    : head_(head), element_(element), depth_(depth), room_(new Room()) {
  LineMeasure measure;
  const std::size_t deepest = walkTree(measure, element, depth, room_->open);
  size_ = head.size() + measure.total();
  plain_ = measure.plain();
  doubleQuotesOnly_ = measure.doubleQuotesOnly();
  room_->line.reserve(measure.longestLine());
  room_->open.reserve(deepest);
}

CrLfRendering::~CrLfRendering() = default;

bool CrLfRendering::writeTo(ByteSink& sink, char* buffer, std::size_t capacity) const {
  BlockLines lines(sink, buffer, capacity, plain_);
  lines.putAsIs(head_.data(), head_.size());
  LineWriter<BlockLines> writer(lines, room_->line, doubleQuotesOnly_);
  walkTree(writer, element_, depth_, room_->open);
  return lines.finish();
}

}  // namespace Orlo
