#include "tools/setting_refusals.h"

#include "tools/settings_json.h"
#include "xml/xml_element.h"

namespace Tool {

using Orlo::XmlElement;

std::string ShownText(std::string_view text) {
  return TextToJson(std::string(text)).dump();
}

// Why the library would not store `value` as an attribute value, or empty.
std::string ValueRefusal(const std::string& what, const std::string& value) {
  if (value.find('\0') != std::string::npos) {
    return what + " " + ShownText(value) +
           " holds a NUL byte, which ends a text passed to the library";
  }
  if (!XmlElement::isWritableAttributeValue(value)) {
    return what + " " + ShownText(value) +
           " holds both a double quote and an apostrophe, which no runtime file can hold";
  }
  return std::string();
}

std::string ElementNameRefusal(const std::string& name) {
  if (name.find('\0') == std::string::npos && !name.empty() &&
      XmlElement::isWritableElementName(name)) {
    return std::string();
  }
  return "the element name " + ShownText(name) +
         " must be non-empty, start with an ASCII letter, '_' or a byte of 0x80 or above, and "
         "hold no space, tab, CR, LF, ':', '/', '>' or NUL";
}

std::string AttributeNameRefusal(const std::string& name) {
  if (name.find('\0') == std::string::npos && XmlElement::isWritableAttributeName(name)) {
    return std::string();
  }
  return "the attribute name " + ShownText(name) +
         " must hold no space, tab, CR, LF, '=', '/', '>' or NUL";
}

}  // namespace Tool
