// The writer: one element per line, indented four spaces per nesting level.
//
// Each line is put together in one buffer and handed to the stream in one write, then the
// stream is flushed: the stream sees the same bytes and the same flushes as if each part
// were written on its own, at a fraction of the calls.
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "xml/xml_element.h"

namespace Orlo {
namespace {

class LineWriter {
 public:
  explicit LineWriter(std::ostream& stream) : stream_(stream) {}

  // Writes the start of the element. Returns true when its children and end line are still
  // to be written; a nameless element writes nothing at all.
  bool writeStart(const XmlElement* element, long long depth) {
    if (element->name.empty()) return false;
    indent(depth);
    line_ += '<';
    line_ += element->name;
    for (const XmlAttribute* attribute : element->attributes) {
      const char quote = quoteFor(attribute->value);
      line_ += ' ';
      line_ += attribute->name;
      line_ += '=';
      line_ += quote;
      line_ += attribute->value;
      line_ += quote;
    }
    if (element->children.empty() && element->text.empty()) {
      line_ += "/>";
      endLine();
      return false;
    }
    line_ += '>';
    line_ += element->text;
    if (element->children.empty()) {
      closeTag(element);
      endLine();
      return false;
    }
    endLine();
    return true;
  }

  void writeEnd(const XmlElement* element, long long depth) {
    indent(depth);
    closeTag(element);
    endLine();
  }

 private:
  // A value is enclosed in double quotes unless it holds one and no apostrophe: then in
  // apostrophes, which the parser reads back exactly.
  static char quoteFor(const std::string& value) {
    const bool hasQuote = std::memchr(value.data(), '"', value.size()) != nullptr;
    if (!hasQuote) return '"';
    const bool hasApostrophe = std::memchr(value.data(), '\'', value.size()) != nullptr;
    return hasApostrophe ? '"' : '\'';
  }

  // Four spaces per level, in chunks so that no level needs a large constant. The indent of
  // a level too deep to buffer sensibly goes straight to the stream (it starts the line).
  void indent(long long depth) {
    static const char kSpaces[] =
        "                                                                ";
    constexpr long long kChunk = static_cast<long long>(sizeof kSpaces) - 1;
    // Up to this many bytes of indent are buffered with the rest of the line.
    constexpr long long kMaxBufferedIndent = 4096;
    const long long total = depth * 4;
    for (long long left = total; left > 0; left -= kChunk) {
      const long long part = left < kChunk ? left : kChunk;
      if (total <= kMaxBufferedIndent) {
        line_.append(kSpaces, static_cast<std::size_t>(part));
      } else {
        stream_.write(kSpaces, static_cast<std::streamsize>(part));
      }
    }
  }

  void closeTag(const XmlElement* element) {
    line_ += "</";
    line_ += element->name;
    line_ += '>';
  }

  void endLine() {
    line_ += '\n';
    stream_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    stream_.flush();
    line_.clear();
  }

  std::ostream& stream_;
  std::string line_;
};

}  // namespace

void XmlElement::write(std::ostream& stream, const XmlElement* element, int depth) {
  // An explicit stack of open elements instead of recursion, so that no tree is too deep.
  struct Open {
    const XmlElement* element;
    long long depth;
    std::list<XmlElement*>::const_iterator next;
  };
  LineWriter writer(stream);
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

}  // namespace Orlo
