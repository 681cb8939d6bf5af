// The writer: one element per line, indented four spaces per nesting level.
//
// Each line is put together in one buffer, its length known beforehand, and handed to the
// stream in one write, then the stream is flushed: the stream sees the same bytes and the
// same flushes as if each part were written on its own, at a fraction of the calls. The
// rendering into a string hands the same lines to the string instead of a stream.
#include "xml/xml_writer.h"

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_element.h"

namespace Orlo {
namespace {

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

template <typename Lines>
class LineWriter {
 public:
  explicit LineWriter(Lines& lines) : lines_(lines) {}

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
  // Up to this many bytes of indent are put in the line's buffer; a deeper level's indent
  // goes straight to the stream (it starts the line), so that no level needs a large buffer.
  static constexpr long long kMaxBufferedIndent = 4096;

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
    if (used_ > line_.size()) line_.resize(used_ * 2);
    std::memset(&line_[0], ' ', spaces);
    return &line_[spaces];
  }

  void endLine() { lines_.endLine(line_.data(), used_); }

  Lines& lines_;
  std::string line_;      // the line's buffer; only its first used_ bytes count
  std::size_t used_ = 0;  // length of the line being written
};

template <typename Lines>
void writeTree(Lines& lines, const XmlElement* element, int depth) {
  // An explicit stack of open elements instead of recursion, so that no tree is too deep.
  struct Open {
    const XmlElement* element;
    long long depth;
    std::pmr::list<XmlElement*>::const_iterator next;
  };
  LineWriter<Lines> writer(lines);
  if (!writer.writeStart(element, depth)) return;
  std::vector<Open> open{{element, depth, element->children.begin()}};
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
    }
  }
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

}  // namespace Orlo
