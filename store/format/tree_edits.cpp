/*
 * Links new nodes into the tree and removes attributes by name. A new node belongs to a unique_ptr
 * until the append has returned, and to the tree from then on.
 */
#include "store/format/tree_edits.h"

namespace Store {
namespace Format {

using Orlo::XmlAttribute;
using Orlo::XmlElement;

XmlElement& AppendElement(XmlElement& parent, std::string_view name) {
  std::unique_ptr<XmlElement> added(parent.makeElement(name));
  parent.appendChild(added.get());
  // Released only after appendChild: if that throws, `added` still owns the element and destroys
  // it.
  return *added.release();
}

XmlElement& ChildOf(XmlElement& parent, std::string_view name) {
  XmlElement* child = parent.findChild(name);
  return child != nullptr ? *child : AppendElement(parent, name);
}

void AppendAttribute(XmlElement& element, std::string_view name, std::string_view value) {
  std::unique_ptr<XmlAttribute> added(element.makeAttribute(name, value));
  element.appendAttribute(added.get());
  added.release();
}

std::size_t RemoveAttributes(XmlElement& element, std::string_view name) {
  return RemoveEach(element.attributes, [name](const XmlAttribute& attribute) {
    return std::string_view(attribute.name) == name;
  });
}

}  // namespace Format
}  // namespace Store
