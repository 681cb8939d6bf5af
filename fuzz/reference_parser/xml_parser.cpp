// The element parser as it was before it was rewritten for speed: the reference that the
// differential fuzz target holds the library's parser to. Never linked into the library.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "reference_parser/xml_element.h"
#include "xml/parser.h"
#include "xml/string_util.h"

namespace OrloReference {
namespace {

const char kTagNameEnd[] = "\t\r\n />";
const char kWhitespace[] = "\t\r\n ";
const char kAttributeNameEnd[] = "\t\r\n =/>";
const char kBeforeValue[] = "\t\r\n =";
const char kCloseNameEnd[] = "\t\r\n >";

bool isNameStart(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

// Splits a tag name at its first ':' into prefix and local name.
void splitTagName(const std::string& tagName, std::string& prefix, std::string& localName) {
  std::string::size_type colon = tagName.find(':');
  if (colon == std::string::npos) {
    prefix.clear();
    localName = tagName;
  } else {
    prefix = tagName.substr(0, colon);
    localName = tagName.substr(colon + 1);
  }
}

// Passes over "<?...?>" and "<!...>" constructs; the cursor stands after the opening '<'
// and ends after the '<' of the next tag.
void skipNonElements(Parser& parser) {
  while (parser.peek() == '!' || parser.peek() == '?') {
    if (parser.peek() == '?') {
      parser.advance();
      parser.skipTo('?');
      parser.advance();
      parser.expect('>');
    } else {
      parser.skipTo('>');
      parser.advance();
    }
    parser.skipTo('<');
    parser.advance();
  }
}

}  // namespace

XmlElement::XmlElement(Parser& parser) : XmlElement(parser, 0) {}

XmlElement::XmlElement(Parser& parser, int depth) {
  try {
    parseAt(parser, depth);
  } catch (...) {
    clear();
    throw;
  }
}

void XmlElement::parse(Parser& parser) {
  parseAt(parser, 0);
}

void XmlElement::parseAt(Parser& parser, int depth) {
  if (depth >= kMaxDepth) {
    throw Exception("elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  parser.skipTo('<');
  parser.expect('<');
  skipNonElements(parser);
  if (!isNameStart(parser.peek())) throw Exception("problem parsing");

  const char* tagStart = parser.current;
  const char* tagEnd = parser.skipToAny(kTagNameEnd);
  splitTagName(std::string(tagStart, tagEnd), prefix, name);

  // Attributes: only a name followed by a quoted value is kept.
  for (;;) {
    parser.skipWhile(kWhitespace);
    if (parser.peek() == '/' || parser.peek() == '>') break;
    const char* nameStart = parser.current;
    const char* nameEnd = parser.skipToAny(kAttributeNameEnd);
    if (*nameEnd == '/' || *nameEnd == '>') continue;
    parser.skipWhile(kBeforeValue);
    char quote = parser.peek();
    if (quote != '"' && quote != '\'') continue;
    parser.advance();
    const char* valueStart = parser.current;
    const char* valueEnd = parser.skipTo(quote);
    parser.advance();
    std::unique_ptr<XmlAttribute> attribute(new XmlAttribute(
        std::string(nameStart, nameEnd), std::string(valueStart, valueEnd), std::string()));
    appendAttribute(attribute.get());
    attribute.release();
  }

  if (parser.peek() == '/') {
    parser.advance();
    parser.expect('>');
    return;
  }

  parser.advance();
  if (parser.current == parser.end) return;  // complete without a close tag
  const char* textStart = parser.current;
  const char* textEnd = parser.skipTo('<');
  text = Orlo::StringUtil::trim(std::string(textStart, textEnd));
  parser.advance();

  while (parser.peek() != '/') {
    parser.seek(parser.current - 1);
    std::unique_ptr<XmlElement> child(new XmlElement(parser, depth + 1));
    appendChild(child.get());
    child.release();
    parser.skipTo('<');
    parser.advance();
  }

  parser.advance();
  const char* closeStart = parser.current;
  const char* closeEnd = parser.skipToAny(kCloseNameEnd);
  std::string closePrefix;
  std::string closeName;
  splitTagName(std::string(closeStart, closeEnd), closePrefix, closeName);
  if (closePrefix != prefix || closeName != name) {
    throw Exception("expecting close tag for " + prefix + ":" + name + ", but found " +
                    closePrefix + ":" + closeName);
  }
  parser.advance();
  parser.skipWhile(kWhitespace);
}

XmlElement* XmlElement::parseText(const std::string& text) {
  // The cursor counts with 32 bits; a longer text is refused rather than read in part.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw Exception("text of 4 GiB or more cannot be parsed");
  }
  Parser parser(text.data(), static_cast<std::uint32_t>(text.size()));
  return new XmlElement(parser);
}

}  // namespace OrloReference
