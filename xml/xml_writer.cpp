// The writer: one element per line, indented four spaces per nesting level.
//
// Each line is put together in one buffer, its length known beforehand, and handed to the
// stream in one write, then the stream is flushed: the stream sees the same bytes and the
// same flushes as if each part were written on its own, at a fraction of the calls. The
// rendering into a string hands the same lines to the string instead of a stream.
#include "xml/xml_writer.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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

 private:
  std::string& bytes_;
};

// Lines copied into a fixed buffer, every line feed as CR LF, the buffer handed to the sink
// each time it is full.
class BlockLines {
 public:
  BlockLines(ByteSink& sink, char* buffer, std::size_t capacity)
      : sink_(sink), buffer_(buffer), end_(buffer + capacity), at_(buffer) {}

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
  void endLine(const char* data, std::size_t size) { put(data, size); }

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
  LineWriter(Lines& lines, std::string& line) : lines_(lines), line_(line) {}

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
      const char quote = quoteFor(attribute->value);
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

  static char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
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
    if (used_ > line_.size())
      line_.resize(used_ <= line_.capacity() ? line_.capacity() : used_ * 2);
    std::memset(&line_[0], ' ', spaces);
    return &line_[spaces];
  }

  void endLine() { lines_.endLine(line_.data(), used_); }

  Lines& lines_;
  std::string& line_;     // the line's buffer; only its first used_ bytes count
  std::size_t used_ = 0;  // length of the line being written
};

// The bytes of a part as CR LF lines: its own and one more per line feed.
std::uint64_t crLfBytes(std::string_view text) {
  // Texts seldom hold a line feed: one memchr per part rather than a look at every byte.
  std::uint64_t lineFeeds = 0;
  const char* from = text.data();
  const char* const end = from + text.size();
  while (from < end) {
    const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
    if (found == nullptr) break;
    ++lineFeeds;
    from = static_cast<const char*>(found) + 1;
  }
  return text.size() + lineFeeds;
}

// What LineWriter writes as CR LF lines, counted part by part without writing.
class LineMeasure {
 public:
  bool writeStart(const XmlElement* element, long long depth) {
    if (element->name.empty()) return false;
    const bool leaf = element->children.empty();
    const bool selfClosing = leaf && element->text.empty();
    const std::uint64_t name = crLfBytes(element->name);
    std::uint64_t length = indent(depth) + 1 + name + (selfClosing ? 2 : 1) + 2;
    std::size_t raw = 1 + element->name.size() + (selfClosing ? 2 : 1) + 1;
    for (const XmlAttribute* attribute : element->attributes) {
      length += 4 + crLfBytes(attribute->name) + crLfBytes(attribute->value);
      raw += 4 + attribute->name.size() + attribute->value.size();
    }
    if (!selfClosing) {
      length += crLfBytes(element->text) + (leaf ? 3 + name : 0);
      raw += element->text.size() + (leaf ? 3 + element->name.size() : 0);
    }
    total_ += length;
    seeLine(depth, raw);
    return !leaf;
  }
  void writeEnd(const XmlElement* element, long long depth) {
    total_ += indent(depth) + 3 + crLfBytes(element->name) + 2;
    seeLine(depth, 3 + element->name.size() + 1);
  }
  std::uint64_t total() const { return total_; }
  // The most line buffer one line takes.
  std::size_t longestLine() const { return longestLine_; }

 private:
  static std::uint64_t indent(long long depth) {
    return depth > 0 ? static_cast<std::uint64_t>(depth) * 4 : 0;
  }
  void seeLine(long long depth, std::size_t raw) {
    const std::size_t bytes = lineBufferBytes(depth, raw);
    if (bytes > longestLine_) longestLine_ = bytes;
  }
  std::uint64_t total_ = 0;
  std::size_t longestLine_ = 0;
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
  room_->line.reserve(measure.longestLine());
  room_->open.reserve(deepest);
}

CrLfRendering::~CrLfRendering() = default;

bool CrLfRendering::writeTo(ByteSink& sink, char* buffer, std::size_t capacity) const {
  BlockLines lines(sink, buffer, capacity);
  lines.putAsIs(head_.data(), head_.size());
  LineWriter<BlockLines> writer(lines, room_->line);
  walkTree(writer, element_, depth_, room_->open);
  return lines.finish();
}

}  // namespace Orlo
