/*
 * Replaces the global operator new and delete with counting versions, and builds and prints XML
 * trees for the tests. The operators share two process-wide atomics: one holds the number of
 * blocks not yet returned, the other counts down to the allocation that is to fail. A test arms
 * the countdown, runs the code under test and disarms it before allocating for itself, because its
 * own allocations count as well. The trees handed out are raw pointers that the caller has to
 * delete.
 */
#include "tests/xml/test_support.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <utility>
#include <vector>

namespace {

std::atomic<long> gLive{0};
// Below zero means off. Armed with 2, the next calls read 2, 1 and 0; the third one throws and
// leaves -1, so the injection switches itself off.
std::atomic<long> gFailCountdown{-1};

void* allocate(std::size_t size) {
  if (gFailCountdown.load() >= 0 && gFailCountdown.fetch_sub(1) == 0) {
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would be taken for exhaustion below, while operator new has
  // to give a non-null pointer.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  ++gLive;
  return block;
}

void release(void* block) noexcept {
  // Deleting null is legal and was never counted, so it must not lower the count.
  if (block != nullptr) {
    --gLive;
    std::free(block);
  }
}

}  // namespace

// Every plain heap allocation of the test binary goes through these, so that tests can see
// whether a tree gives back all it took, and can make a chosen allocation fail.
void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // The nothrow forms may not let the exception out, so an injected failure reaches their callers
  // as null.
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept {
  release(block);
}
void operator delete[](void* block) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  release(block);
}

namespace XmlTest {

std::string describe(const Orlo::XmlElement& root) {
  using Position = Orlo::XmlList<Orlo::XmlElement>::const_iterator;
  std::string out;
  std::vector<std::pair<const Orlo::XmlElement*, Position>> open;
  auto enter = [&](const Orlo::XmlElement& element) {
    out += '(';
    if (!element.prefix.empty()) {
      out += std::string(element.prefix) + "|";
    }
    out += element.name;
    for (const Orlo::XmlAttribute* attribute : element.attributes) {
      out += " @" + std::string(attribute->name) + "[" + std::string(attribute->value) + "]";
    }
    if (!element.text.empty()) {
      out += " \"" + std::string(element.text) + "\"";
    }
    open.emplace_back(&element, element.children.begin());
  };
  enter(root);
  while (!open.empty()) {
    auto& [element, next] = open.back();
    if (next == element->children.end()) {
      out += ')';
      open.pop_back();
    } else {
      const Orlo::XmlElement* child = *next;
      // Has to come before enter, which appends to `open`: that may move the entries and leave
      // `element` and `next` dangling.
      ++next;
      out += ' ';
      enter(*child);
    }
  }
  return out;
}

std::string written(const Orlo::XmlElement& element, int depth) {
  std::ostringstream stream;
  Orlo::XmlElement::write(stream, &element, depth);
  return stream.str();
}

Orlo::XmlElement* element(const std::string& name, const Attributes& attributes,
                          const std::vector<Orlo::XmlElement*>& children, const std::string& text) {
  auto* result = new Orlo::XmlElement(name, text);
  for (const auto& [attributeName, value] : attributes) {
    result->appendAttribute(new Orlo::XmlAttribute(attributeName, value, ""));
  }
  for (Orlo::XmlElement* child : children) {
    result->appendChild(child);
  }
  return result;
}

Orlo::XmlElement* buildChain(int levels, const std::string& name) {
  auto* root = new Orlo::XmlElement(name, "");
  Orlo::XmlElement* last = root;
  // Appends below the lowest element so far, one step per level; for 1 level or fewer the loop
  // does not run and the root comes back alone.
  for (int level = 1; level < levels; ++level) {
    auto* child = new Orlo::XmlElement(name, "");
    last->appendChild(child);
    last = child;
  }
  return root;
}

long liveAllocations() {
  return gLive.load();
}

void failAllocationAfter(long count) {
  gFailCountdown.store(count < 0 ? -1 : count);
}

bool allocationFailurePending() {
  return gFailCountdown.load() >= 0;
}

std::filesystem::path dataFolder() {
  return std::filesystem::u8path(KAVIX_XML_TEST_DATA);
}

}  // namespace XmlTest
