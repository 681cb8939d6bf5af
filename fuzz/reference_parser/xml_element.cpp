// The element tree: construction, ownership, lookup and the writability predicates.
#include "reference_parser/xml_element.h"

#include <utility>

namespace OrloReference {

XmlAttribute::XmlAttribute(std::string attributeName, std::string attributeValue,
                           std::string attributePrefix)
    : prefix(std::move(attributePrefix)),
      name(std::move(attributeName)),
      value(std::move(attributeValue)) {}

XmlElement::Exception::Exception(std::string message) : message_(std::move(message)) {}
XmlElement::Exception::~Exception() = default;
const char* XmlElement::Exception::what() const noexcept {
  return message_.c_str();
}

XmlElement::XmlElement(std::string elementName, std::string elementText)
    : name(std::move(elementName)), text(std::move(elementText)) {}

XmlElement::~XmlElement() {
  clear();
}

void XmlElement::clear() noexcept {
  // Each child hands its own children to this list before it is deleted, so no element is
  // deleted while it still holds children: destruction needs neither recursion nor memory.
  while (!children.empty()) {
    XmlElement* child = children.front();
    children.pop_front();
    children.splice(children.begin(), child->children);
    delete child;
  }
  for (XmlAttribute* attribute : attributes) delete attribute;
  attributes.clear();
}

void XmlElement::appendChild(XmlElement* child) {
  children.push_back(child);
}

void XmlElement::appendAttribute(XmlAttribute* attribute) {
  attributes.push_back(attribute);
}

XmlElement* XmlElement::findChild(const std::string& wanted) const {
  for (XmlElement* child : children) {
    if (child->name == wanted) return child;
  }
  return nullptr;
}

XmlAttribute* XmlElement::findAttribute(const std::string& wanted) const {
  for (XmlAttribute* attribute : attributes) {
    if (attribute->name == wanted) return attribute;
  }
  return nullptr;
}

namespace {

bool isNameStartByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool containsAny(const std::string& text, const char* set) {
  return text.find_first_of(set) != std::string::npos;
}

}  // namespace

bool XmlElement::isWritableElementName(const std::string& candidate) {
  // The parser splits a tag name at ':' and ends it at white space, '/' or '>'.
  return !candidate.empty() && isNameStartByte(static_cast<unsigned char>(candidate[0])) &&
         !containsAny(candidate, ":\t\r\n />");
}

bool XmlElement::isWritableAttributeName(const std::string& candidate) {
  return !containsAny(candidate, "\t\r\n =/>");
}

bool XmlElement::isWritableAttributeValue(const std::string& candidate) {
  return candidate.find('"') == std::string::npos || candidate.find('\'') == std::string::npos;
}

}  // namespace OrloReference
