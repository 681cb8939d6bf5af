// Feeds arbitrary bytes to the whole-file parse. Any input may be refused with one of the
// library's exceptions, but none may crash, hang, leak or throw anything else. A tree that
// the writer can carry exactly must read back the same after being written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "xml/parser.h"
#include "xml/string_util.h"
#include "xml/xml_element.h"

namespace {

using Orlo::XmlElement;

// Whether writing the tree and reading it back must give the same tree.
bool survivesWriting(const XmlElement* element) {
  if (!element->prefix.empty() || !XmlElement::isWritableElementName(element->name)) {
    return false;
  }
  const std::string text(element->text);
  if (text.find('<') != std::string::npos || Orlo::StringUtil::trim(text) != text) return false;
  for (const Orlo::XmlAttribute* attribute : element->attributes) {
    if (!XmlElement::isWritableAttributeName(attribute->name) ||
        !XmlElement::isWritableAttributeValue(attribute->value)) {
      return false;
    }
  }
  for (const XmlElement* child : element->children) {
    if (!survivesWriting(child)) return false;
  }
  return true;
}

bool sameTree(const XmlElement* a, const XmlElement* b) {
  if (a->name != b->name || a->text != b->text || a->prefix != b->prefix) return false;
  if (a->attributes.size() != b->attributes.size()) return false;
  if (a->children.size() != b->children.size()) return false;
  auto attributeA = a->attributes.begin();
  for (const Orlo::XmlAttribute* attributeB : b->attributes) {
    if ((*attributeA)->name != attributeB->name || (*attributeA)->value != attributeB->value) {
      return false;
    }
    ++attributeA;
  }
  auto childA = a->children.begin();
  for (const XmlElement* childB : b->children) {
    if (!sameTree(*childA++, childB)) return false;
  }
  return true;
}

std::unique_ptr<XmlElement> parse(const std::string& text) {
  try {
    return std::unique_ptr<XmlElement>(XmlElement::parseText(text));
  } catch (const Orlo::Parser::Exception&) {
  } catch (const XmlElement::Exception&) {
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<XmlElement> root = parse(Orlo::StringUtil::normalizeLineEnds(bytes));
  if (root == nullptr || !survivesWriting(root.get())) return 0;

  std::ostringstream written;
  XmlElement::write(written, root.get(), 0);
  std::unique_ptr<XmlElement> reread = parse(written.str());
  if (reread == nullptr || !sameTree(root.get(), reread.get())) std::abort();
  return 0;
}
