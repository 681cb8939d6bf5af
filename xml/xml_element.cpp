// The element tree: construction, ownership, memory, lookup and the writability predicates.
#include "xml/xml_element.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "xml/document_memory.h"
#include "xml/stored_string.h"
#include "xml/xml_names.h"

namespace Orlo {
namespace {

// The resource that the object being deleted on this thread came from: a destructor leaves
// it here as its last step (its own members cannot be read once it has ended), and the
// class's operator delete, which a delete expression calls right after, takes it. Null
// means the heap: so does an operator delete called because a constructor threw.
thread_local std::pmr::memory_resource* releasing = nullptr;

// Plain ::operator new and delete, which a program may replace, for every block.
class HeapMemory final : public std::pmr::memory_resource {
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      return ::operator new(bytes, std::align_val_t(alignment));
    }
    return ::operator new(bytes);
  }
  void do_deallocate(void* block, std::size_t, std::size_t alignment) override {
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      ::operator delete(block, std::align_val_t(alignment));
    } else {
      ::operator delete(block);
    }
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
};

std::pmr::memory_resource* heap() noexcept {
  return heapMemory();
}

std::pmr::memory_resource* takeReleasing() noexcept {
  std::pmr::memory_resource* memory = releasing != nullptr ? releasing : heap();
  releasing = nullptr;
  return memory;
}

template <typename T>
void* allocateIn(std::pmr::memory_resource* memory, std::size_t size) {
  void* block = memory->allocate(size, alignof(T));
  // A constructor that throws after a plain `new` sends the block to the usual operator
  // delete, which must then find the heap; after `new (memory)`, the placement form gets it.
  releasing = nullptr;
  return block;
}

}  // namespace

std::pmr::memory_resource* heapMemory() noexcept {
  // Never destroyed, so that trees that outlive static destruction can still be freed.
  alignas(HeapMemory) static unsigned char storage[sizeof(HeapMemory)];
  static HeapMemory* const memory = ::new (static_cast<void*>(storage)) HeapMemory();
  return memory;
}

const ByteString XmlAttribute::prefix;

XmlAttribute::XmlAttribute(std::string_view attributeName, std::string_view attributeValue,
                           std::string_view attributePrefix, std::pmr::memory_resource* memory)
    : memory_(memory) {
  if (!attributePrefix.empty()) {
    throw std::invalid_argument("XmlAttribute: an attribute's prefix is always empty");
  }
  try {
    storeString(name, memory_, attributeName);
    storeString(value, memory_, attributeValue);
  } catch (...) {
    releaseStrings();
    throw;
  }
}

XmlAttribute::~XmlAttribute() {
  releaseStrings();
  releasing = memory_;
}

void XmlAttribute::releaseStrings() noexcept {
  releaseString(name, memory_);
  releaseString(value, memory_);
}

void XmlAttribute::setValue(std::string_view newValue) {
  storeString(value, memory_, newValue);
}

void* XmlAttribute::operator new(std::size_t size) {
  return allocateIn<XmlAttribute>(heap(), size);
}

void* XmlAttribute::operator new(std::size_t size, std::pmr::memory_resource* memory) {
  return allocateIn<XmlAttribute>(memory, size);
}

void XmlAttribute::operator delete(void* record, std::size_t size) noexcept {
  takeReleasing()->deallocate(record, size, alignof(XmlAttribute));
}

void XmlAttribute::operator delete(void* record, std::pmr::memory_resource* memory) noexcept {
  memory->deallocate(record, sizeof(XmlAttribute), alignof(XmlAttribute));
}

XmlElement::XmlElement(std::string_view elementName, std::string_view elementText,
                       std::pmr::memory_resource* memory)
    : memory_(memory) {
  try {
    storeString(name, memory_, elementName);
    storeString(text, memory_, elementText);
  } catch (...) {
    releaseStrings();
    throw;
  }
}

XmlElement::~XmlElement() {
  std::pmr::memory_resource* const own = memory_;
  DocumentMemory* document = DocumentMemory::of(own);
  // The root of a document memory leaves its subtree and strings to the memory, which frees
  // them whole in operator delete: nothing in it needs its destructor.
  if (document == nullptr || document->owner() != this) {
    clear();
    releaseStrings();
  }
  releasing = own;
}

void XmlElement::releaseStrings() noexcept {
  releaseString(prefix, memory_);
  releaseString(name, memory_);
  releaseString(text, memory_);
}

void XmlElement::setPrefix(std::string_view newPrefix) {
  storeString(prefix, memory_, newPrefix);
}

void XmlElement::setText(std::string_view newText) {
  storeString(text, memory_, newText);
}

void* XmlElement::operator new(std::size_t size) {
  return allocateIn<XmlElement>(heap(), size);
}

void* XmlElement::operator new(std::size_t size, std::pmr::memory_resource* memory) {
  return allocateIn<XmlElement>(memory, size);
}

void XmlElement::operator delete(void* element, std::size_t size) noexcept {
  std::pmr::memory_resource* memory = takeReleasing();
  DocumentMemory* document = DocumentMemory::of(memory);
  if (document != nullptr && document->owner() == element) {
    delete document;
    return;
  }
  memory->deallocate(element, size, alignof(XmlElement));
}

void XmlElement::operator delete(void* element, std::pmr::memory_resource* memory) noexcept {
  memory->deallocate(element, sizeof(XmlElement), alignof(XmlElement));
}

XmlElement* XmlElement::newDocument(std::string_view rootName, std::size_t expectedBytes) {
  std::unique_ptr<DocumentMemory> memory(new DocumentMemory(expectedBytes));
  XmlElement* root = new (memory.get()) XmlElement(rootName, {}, memory.get());
  memory->setOwner(root);
  memory.release();
  return root;
}

XmlElement* XmlElement::makeElement(std::string_view elementName,
                                    std::string_view elementText) const {
  std::pmr::memory_resource* own = memory();
  return new (own) XmlElement(elementName, elementText, own);
}

XmlAttribute* XmlElement::makeAttribute(std::string_view attributeName,
                                        std::string_view attributeValue) const {
  std::pmr::memory_resource* own = memory();
  return new (own) XmlAttribute(attributeName, attributeValue, {}, own);
}

void XmlElement::clear() noexcept {
  if (children.empty() && attributes.empty()) return;
  // Destroys the subtree in list order, each element after its children and before its
  // next sibling, without recursion and without memory: the pending elements are a chain of
  // sibling links. An element's children are moved to the front of the chain, before it, and
  // an element is destroyed once it holds no children.
  XmlList<XmlElement> pending;
  if (!children.empty()) pending.prependChain(children.front(), children.back());
  children.release();
  while (!pending.empty()) {
    XmlElement* first = pending.front();
    if (!first->children.empty()) {
      pending.prependChain(first->children.front(), first->children.back());
      first->children.release();
      continue;
    }
    first->destroyAttributes();
    pending.pop_front();
    delete first;
  }
  destroyAttributes();
}

void XmlElement::destroyAttributes() noexcept {
  while (!attributes.empty()) {
    XmlAttribute* first = attributes.front();
    attributes.pop_front();
    delete first;
  }
}

void XmlElement::appendChild(XmlElement* child) {
  if (child->memory() != memory() && !child->memory()->is_equal(*memory())) {
    throw std::invalid_argument("appendChild: the element was built in another memory");
  }
  children.push_back(child);
}

void XmlElement::appendAttribute(XmlAttribute* attribute) {
  if (attribute->memory() != memory() && !attribute->memory()->is_equal(*memory())) {
    throw std::invalid_argument("appendAttribute: the record was built in another memory");
  }
  attributes.push_back(attribute);
}

XmlElement* XmlElement::findChild(std::string_view wanted) const {
  for (XmlElement* child : children) {
    if (std::string_view(child->name) == wanted) return child;
  }
  return nullptr;
}

XmlAttribute* XmlElement::findAttribute(std::string_view wanted) const {
  for (XmlAttribute* attribute : attributes) {
    if (std::string_view(attribute->name) == wanted) return attribute;
  }
  return nullptr;
}

bool XmlElement::isWritableElementName(std::string_view candidate) {
  return Orlo::isWritableElementName(candidate);
}

bool XmlElement::isWritableAttributeName(std::string_view candidate) {
  return Orlo::isWritableAttributeName(candidate);
}

bool XmlElement::isWritableAttributeValue(std::string_view candidate) {
  return Orlo::isWritableAttributeValue(candidate);
}

}  // namespace Orlo
