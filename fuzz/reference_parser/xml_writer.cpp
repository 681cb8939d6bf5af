// The writer as it was before it was rewritten for speed: one element per line, indented four
// spaces per nesting level.
#include <cstddef>
#include <ostream>
#include <vector>

#include "reference_parser/xml_element.h"

namespace OrloReference {
namespace {

void endLine(std::ostream& stream) {
  stream << '\n';
  stream.flush();
}

// Four spaces per level, written in chunks so that a deep level needs no large buffer.
void indent(std::ostream& stream, long long depth) {
  static const char kSpaces[] = "                                                                ";
  const long long chunk = static_cast<long long>(sizeof kSpaces) - 1;
  for (long long left = depth * 4; left > 0; left -= chunk) {
    stream.write(kSpaces, static_cast<std::streamsize>(left < chunk ? left : chunk));
  }
}

// A value is enclosed in double quotes unless it holds one and no apostrophe: then in
// apostrophes, which the parser reads back exactly.
char quoteFor(const std::string& value) {
  bool hasQuote = value.find('"') != std::string::npos;
  bool hasApostrophe = value.find('\'') != std::string::npos;
  return hasQuote && !hasApostrophe ? '\'' : '"';
}

// Writes the start of the element. Returns true when its children and end line are still
// to be written; a nameless element writes nothing at all.
bool writeStart(std::ostream& stream, const XmlElement* element, long long depth) {
  if (element->name.empty()) return false;
  indent(stream, depth);
  stream << '<' << element->name;
  for (const XmlAttribute* attribute : element->attributes) {
    char quote = quoteFor(attribute->value);
    stream << ' ' << attribute->name << '=' << quote << attribute->value << quote;
  }
  if (element->children.empty() && element->text.empty()) {
    stream << "/>";
    endLine(stream);
    return false;
  }
  stream << '>' << element->text;
  if (element->children.empty()) {
    stream << "</" << element->name << '>';
    endLine(stream);
    return false;
  }
  endLine(stream);
  return true;
}

void writeEnd(std::ostream& stream, const XmlElement* element, long long depth) {
  indent(stream, depth);
  stream << "</" << element->name << '>';
  endLine(stream);
}

}  // namespace

void XmlElement::write(std::ostream& stream, const XmlElement* element, int depth) {
  // An explicit stack of open elements instead of recursion, so that no tree is too deep.
  struct Open {
    const XmlElement* element;
    long long depth;
    std::list<XmlElement*>::const_iterator next;
  };
  if (!writeStart(stream, element, depth)) return;
  std::vector<Open> open{{element, depth, element->children.begin()}};
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.element->children.end()) {
      writeEnd(stream, top.element, top.depth);
      open.pop_back();
      continue;
    }
    const XmlElement* child = *top.next++;
    long long childDepth = top.depth + 1;
    if (writeStart(stream, child, childDepth)) {
      open.push_back({child, childDepth, child->children.begin()});
    }
  }
}

}  // namespace OrloReference
