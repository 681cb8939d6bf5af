// The element tree: construction, ownership, lookup and the writability predicates.
#include "xml/xml_element.h"

#include <iterator>
#include <utility>

#include "xml/slot_pool.h"
#include "xml/tree_memory.h"
#include "xml/tree_pools.h"
#include "xml/tree_reserve.h"
#include "xml/xml_names.h"

namespace Orlo {
namespace {

// Constant-initialised and trivially destructible: usable by trees that outlive static
// destruction, and holding no memory once the last element or attribute is gone.
SlotPool elements(sizeof(XmlElement));
SlotPool attributeRecords(sizeof(XmlAttribute));

}  // namespace

SlotPool& elementPool() noexcept {
  return elements;
}

SlotPool& attributePool() noexcept {
  return attributeRecords;
}

std::size_t treePoolHeldBytes() noexcept {
  return elements.heldBytes() + attributeRecords.heldBytes();
}

bool treePoolsEnabled() noexcept {
#if defined(KAVIX_XML_NO_POOL)
  return false;
#else
  return true;
#endif
}

XmlAttribute::XmlAttribute(std::string attributeName, std::string attributeValue,
                           std::string attributePrefix)
    : prefix(std::move(attributePrefix)),
      name(std::move(attributeName)),
      value(std::move(attributeValue)) {}

void* XmlAttribute::operator new(std::size_t size) {
  return attributeRecords.take(size);
}

void XmlAttribute::operator delete(void* record, std::size_t size) noexcept {
  attributeRecords.give(record, size);
}

XmlElement::XmlElement(std::string elementName, std::string elementText)
    : name(std::move(elementName)), text(std::move(elementText)) {}

XmlElement::~XmlElement() {
  clear();
}

void* XmlElement::operator new(std::size_t size) {
  return elements.take(size);
}

void XmlElement::operator delete(void* element, std::size_t size) noexcept {
  elements.give(element, size);
}

void XmlElement::clear() noexcept {
  // What a destroyed element holds is usually nothing: a tree's elements are taken apart
  // leaves first.
  if (children.empty() && attributes.empty()) return;
  // The subtree is taken apart from its last element backwards, in about the reverse of the
  // order a parse builds it. An element's children are moved (not copied: splicing needs no
  // memory) to the end of the pending list, after it; an element is taken only once it
  // holds no children, so that destruction needs neither recursion nor memory. The recycler
  // keeps what the next parse can reuse and destroys the rest.
  TreeRecycler recycler;
  std::list<XmlElement*> pending;
  pending.splice(pending.end(), children);
  while (!pending.empty()) {
    XmlElement* last = pending.back();
    if (!last->children.empty()) {
      pending.splice(pending.end(), last->children);
      continue;
    }
    recycler.takeRecords(last->attributes);
    recycler.takeElement(pending, std::prev(pending.end()));
  }
  recycler.takeRecords(attributes);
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

bool XmlElement::isWritableElementName(const std::string& candidate) {
  return Orlo::isWritableElementName(candidate);
}

bool XmlElement::isWritableAttributeName(const std::string& candidate) {
  return Orlo::isWritableAttributeName(candidate);
}

bool XmlElement::isWritableAttributeValue(const std::string& candidate) {
  return Orlo::isWritableAttributeValue(candidate);
}

}  // namespace Orlo
