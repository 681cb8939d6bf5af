// The memory of a tree: a parsed tree lives in a few chunks that its root frees at once, what
// a replacement frees is reused, the heap blocks of a large tree are few, appending refuses
// what another memory built, and a tree on any other resource is destroyed in list order.
#include "xml/document_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/large_memory.h"
#include "tests/xml/test_support.h"
#include "xml/xml_element.h"

namespace {

using Orlo::DocumentMemory;
using Orlo::XmlAttribute;
using Orlo::XmlElement;
using XmlTest::liveAllocations;

// A root with `count` endpoints of two attributes each, as a runtime file's.
std::string wideDocument(int count) {
  std::string text = "<Runtime>\n    <peripheral>\n";
  for (int i = 0; i < count; ++i) {
    text += "        <endpoint guid=\"{0.0.0.00000000}.{" + std::to_string(i) +
            "}\" tuning_file=\"tunings/ep" + std::to_string(i) + ".xml\"/>\n";
  }
  return text + "    </peripheral>\n</Runtime>\n";
}

DocumentMemory& memoryOf(const XmlElement& element) {
  DocumentMemory* memory = DocumentMemory::of(element.memory());
  if (memory == nullptr) throw std::logic_error("not a document memory");
  return *memory;
}

TEST(DocumentMemoryTest, ParsedTreeTakesFewHeapBlocksAndItsRootGivesAllBack) {
  if (!DocumentMemory::pooled()) {
    GTEST_SKIP() << "this build gives every block its own heap block, so that the sanitizers "
                    "see each use after free";
  }
  const std::string text = wideDocument(5000);
  const long before = liveAllocations();
  std::unique_ptr<XmlElement> root(XmlElement::parseText(text));
  const long blocks = liveAllocations() - before;
  DocumentMemory& memory = memoryOf(*root);
  EXPECT_EQ(memory.owner(), root.get());
  // Every element and record in chunks, every string a view of the input: the memory object,
  // its records of where its chunks and its inputs lie, the input, and one block per chunk,
  // no more than 64 KiB of tree each (the root, made before the parse, is a block of its own).
  EXPECT_EQ(static_cast<std::size_t>(blocks), memory.heldBlocks() + 3);
  EXPECT_LE(memory.heldBlocks(), memory.usedBytes() / (DocumentMemory::kChunkBytes - 4096) + 2);
  EXPECT_LE(memory.heldBytes(), text.size() + 1 + memory.usedBytes() * 2);
  EXPECT_LT(static_cast<double>(blocks) / 5000, 0.02);
  EXPECT_EQ(memoryOf(*root->children.front()->children.back()).owner(), root.get());
  root.reset();
  EXPECT_EQ(liveAllocations(), before);
}

// Huge pages off for its lifetime (with `off`), as on a system that gives none.
class WithoutHugePages {
 public:
  explicit WithoutHugePages(bool off = true) { Platform::turnOffHugePages(off); }
  ~WithoutHugePages() { Platform::turnOffHugePages(false); }
  WithoutHugePages(const WithoutHugePages&) = delete;
  WithoutHugePages& operator=(const WithoutHugePages&) = delete;
};

// About 4 MB of text: with the tree expected, past kMappedBytes.
constexpr int kLargeDocumentEndpoints = 40000;

TEST(DocumentMemoryTest, LargeParseHoldsItsTextAndTreeInOneMappingOfHugePages) {
  if (!DocumentMemory::pooled() || Platform::hugePageBytes() == 0) {
    GTEST_SKIP() << "this build keeps to the heap, or this system gives no huge pages";
  }
  const std::string text = wideDocument(kLargeDocumentEndpoints);
  std::string onHeap;
  {
    const WithoutHugePages heap;
    onHeap = XmlTest::describe(*std::unique_ptr<XmlElement>(XmlElement::parseText(text)));
  }
  const std::size_t mappedBefore = Platform::mappedMemoryBytes();
  const long before = liveAllocations();
  std::unique_ptr<XmlElement> root(XmlElement::parseText(text));
  const long blocks = liveAllocations() - before;
  DocumentMemory& memory = memoryOf(*root);
  ASSERT_GT(memory.mappedBytes(), text.size());
  EXPECT_EQ(Platform::mappedMemoryBytes() - mappedBefore, memory.mappedBytes());
  // The copy of the text is no heap block: the heap holds the memory object, its records of
  // its chunks and inputs, and what the memory counts but the mapping (the root, made before
  // the parse, and the chunks that followed the mapping's, if the tree outgrew it).
  EXPECT_EQ(static_cast<std::size_t>(blocks), memory.heldBlocks() - 1 + 3);
  EXPECT_LE(memory.heldBlocks(), 2 + memory.usedBytes() / (DocumentMemory::kChunkBytes - 4096));
  // What the parse left of the mapping was given back, but for the end of its last 4 KiB page
  // (the input's room is rounded to 64 bytes, the chunk has a header).
  EXPECT_LT(memory.mappedBytes(), text.size() + memory.usedBytes() + 2 * 4096);
  EXPECT_LE(memory.heldBytes(), memory.mappedBytes() + memory.usedBytes() + 64 * 1024);
  EXPECT_EQ(XmlTest::describe(*root), onHeap);
  root.reset();
  EXPECT_EQ(Platform::mappedMemoryBytes(), mappedBefore);
  EXPECT_EQ(liveAllocations(), before);
}

TEST(DocumentMemoryTest, LargeParseKeepsToTheHeapWhereNoMappingIsTaken) {
  struct Case {
    const char* label;
    int endpoints;
    bool hugePages;
  };
  const Case cases[] = {
      {"no huge pages", kLargeDocumentEndpoints, false},
      // About 26 MB of text: with the tree expected, past kLargestMappedBytes.
      {"past the largest mapping", 300000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = wideDocument(c.endpoints);
    if (c.hugePages) {
      ASSERT_GT(text.size() * (1 + XmlElement::kTreeBytesPerTextByte),
                DocumentMemory::kLargestMappedBytes);
    }
    const std::size_t mappedBefore = Platform::mappedMemoryBytes();
    const long before = liveAllocations();
    std::unique_ptr<XmlElement> root;
    {
      const WithoutHugePages heap(!c.hugePages);
      root.reset(XmlElement::parseText(text));
    }
    DocumentMemory& memory = memoryOf(*root);
    EXPECT_EQ(memory.mappedBytes(), 0u);
    EXPECT_EQ(Platform::mappedMemoryBytes(), mappedBefore);
    if (DocumentMemory::pooled()) {
      // The memory object, its two records, and every piece it holds, the input one of them.
      EXPECT_EQ(static_cast<std::size_t>(liveAllocations() - before), memory.heldBlocks() + 3);
    }
    EXPECT_EQ(root->findChild("peripheral")->children.size(),
              static_cast<std::size_t>(c.endpoints));
    root.reset();
    EXPECT_EQ(liveAllocations(), before);
  }
}

TEST(DocumentMemoryTest, ReplacedElementsAreBuiltAgainInTheMemoryTheyFreed) {
  std::unique_ptr<XmlElement> root(XmlElement::parseText(wideDocument(300)));
  DocumentMemory& memory = memoryOf(*root);
  XmlElement* peripheral = root->findChild("peripheral");
  ASSERT_NE(peripheral, nullptr);
  // Replaces every endpoint, again and again, as stores do. The first round stores the
  // strings that the parsed endpoints viewed in the input; after it the memory does not grow.
  std::size_t held = 0;
  std::size_t used = 0;
  for (int round = 0; round < 21; ++round) {
    for (int i = 0; i < 300; ++i) {
      XmlElement* old = peripheral->children.front();
      peripheral->children.pop_front();
      delete old;
      std::unique_ptr<XmlElement> endpoint(peripheral->makeElement("endpoint"));
      endpoint->appendAttribute(
          endpoint->makeAttribute("guid", "{0.0.0.00000000}.{" + std::to_string(i) + "}"));
      endpoint->appendAttribute(
          endpoint->makeAttribute("tuning_file", "tunings/ep" + std::to_string(i) + ".xml"));
      peripheral->appendChild(endpoint.release());
    }
    if (round == 0) {
      held = memory.heldBytes();
      used = memory.usedBytes();
    }
    EXPECT_EQ(memory.heldBytes(), held);
    EXPECT_EQ(memory.usedBytes(), used);
  }
  EXPECT_EQ(peripheral->children.size(), 300u);
}

TEST(DocumentMemoryTest, SmallDocumentTakesLittleHeap) {
  // A first chunk sized for less than the document needs is followed by a small one.
  DocumentMemory memory(1024);
  std::vector<void*> blocks;
  for (int i = 0; i < 100; ++i) blocks.push_back(memory.allocate(24, 8));
  EXPECT_LE(memory.heldBytes(), 4096u);
  // The largest small block fits a chunk of its own, however small the first was.
  void* largest = memory.allocate(DocumentMemory::kLargestSmallBlock, 8);
  std::fill_n(static_cast<char*>(largest), DocumentMemory::kLargestSmallBlock, 'x');
  memory.deallocate(largest, DocumentMemory::kLargestSmallBlock, 8);
  for (void* block : blocks) memory.deallocate(block, 24, 8);
  EXPECT_EQ(memory.usedBytes(), 0u);
}

TEST(DocumentMemoryTest, BlocksOfEverySizeAreReusedAndLargeOnesFreedAtOnce) {
  DocumentMemory memory;
  std::vector<std::pair<void*, std::size_t>> blocks;
  const std::size_t sizes[] = {1, 8, 24, 56, 184, 513, 4096, 4097, 100000};
  for (std::size_t size : sizes) blocks.emplace_back(memory.allocate(size, 8), size);
  const std::size_t held = memory.heldBytes();
  for (int round = 0; round < 50; ++round) {
    for (auto& [block, size] : blocks) {
      memory.deallocate(block, size, 8);
      block = memory.allocate(size, 8);
    }
    EXPECT_EQ(memory.heldBytes(), held);
  }
  // A large block goes back to the heap as soon as it is given back.
  memory.deallocate(blocks.back().first, blocks.back().second, 8);
  EXPECT_LT(memory.heldBytes(), held - 100000);
  blocks.pop_back();
  for (auto& [block, size] : blocks) memory.deallocate(block, size, 8);
  EXPECT_EQ(memory.usedBytes(), 0u);
}

TEST(DocumentMemoryTest, AppendRefusesWhatAnotherMemoryBuilt) {
  std::unique_ptr<XmlElement> parsed(XmlElement::parseText("<Runtime><a/></Runtime>"));
  std::unique_ptr<XmlElement> other(XmlElement::newDocument("Runtime"));
  struct Case {
    const char* label;
    std::unique_ptr<XmlElement> child;
    std::unique_ptr<XmlAttribute> record;
  };
  Case cases[] = {
      {"from the heap", std::make_unique<XmlElement>("b", ""),
       std::make_unique<XmlAttribute>("n", "v", "")},
      {"from another document", std::unique_ptr<XmlElement>(other->makeElement("b")),
       std::unique_ptr<XmlAttribute>(other->makeAttribute("n", "v"))},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW(parsed->appendChild(c.child.get()), std::invalid_argument);
    EXPECT_THROW(parsed->appendAttribute(c.record.get()), std::invalid_argument);
    EXPECT_EQ(XmlTest::describe(*parsed), "(Runtime (a))");
  }
  // What the tree's own memory built is taken.
  parsed->appendChild(parsed->makeElement("b"));
  parsed->appendAttribute(parsed->makeAttribute("n", "v"));
  EXPECT_EQ(XmlTest::describe(*parsed), "(Runtime @n[v] (a) (b))");
}

// A resource that tells which element or record each block it takes back belonged to.
class RecordingMemory : public std::pmr::memory_resource {
 public:
  std::map<const void*, std::string> names;  // element and record blocks, by address
  std::vector<std::string> freed;            // their names, in the order freed

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    return std::pmr::new_delete_resource()->allocate(bytes, alignment);
  }
  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
    const auto found = names.find(block);
    if (found != names.end()) freed.push_back(found->second);
    std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
};

TEST(DocumentMemoryTest, TreeOnAnotherResourceIsDestroyedChildrenFirstInListOrder) {
  RecordingMemory memory;
  auto make = [&](const char* name) {
    auto* element = new (&memory) XmlElement(name, "", &memory);
    memory.names[element] = name;
    auto* record = new (&memory) XmlAttribute("n", "v", "", &memory);
    memory.names[record] = std::string("@") + name;
    element->appendAttribute(record);
    return element;
  };
  XmlElement* root = make("root");
  XmlElement* a = make("a");
  a->appendChild(make("a1"));
  a->appendChild(make("a2"));
  a->children.back()->appendChild(make("a2x"));
  root->appendChild(a);
  root->appendChild(make("b"));
  delete root;
  const std::vector<std::string> expected = {"@a1", "a1", "@a2x", "a2x", "@a2",   "a2",
                                             "@a",  "a",  "@b",   "b",   "@root", "root"};
  EXPECT_EQ(memory.freed, expected);
}

TEST(DocumentMemoryTest, FailedConstructionGivesItsBlockBackToTheHeap) {
  // An element of another resource destroyed without delete (on the stack) leaves nothing
  // that a later failing plain `new` would send its block to.
  RecordingMemory memory;
  { XmlElement onStack("s", "", &memory); }
  const std::string longName(100, 'n');
  for (long failAt = 0; failAt < 3; ++failAt) {
    SCOPED_TRACE(failAt);
    const long before = liveAllocations();
    XmlTest::failAllocationAfter(failAt);
    try {
      delete new XmlElement(longName, longName);
      delete new XmlAttribute(longName, longName, "");
    } catch (const std::bad_alloc&) {
    }
    XmlTest::failAllocationAfter(-1);
    EXPECT_EQ(liveAllocations(), before);
  }
  EXPECT_TRUE(memory.freed.empty());
}

}  // namespace

// A save's render buffer is a sixteenth of the rendering in 64 KiB steps, from 64 KiB to
// 1 MiB; the memory keeps one, taking a larger one only when a save needs more, and counts
// the one it holds.
TEST(DocumentMemoryTest, RenderBufferGrowsWithTheRenderingAndOneIsHeld) {
  constexpr std::size_t kKiB = 1024;
  const struct {
    std::uint64_t rendered;
    std::size_t buffer;
  } kSizes[] = {{0, 64 * kKiB},
                {16 * 64 * kKiB, 64 * kKiB},
                {16 * 64 * kKiB + 16, 128 * kKiB},
                {12 * 1000 * 1000, 768 * kKiB},
                {16 * 1024 * kKiB, 1024 * kKiB},
                {std::uint64_t{4} << 30, 1024 * kKiB}};
  for (const auto& size : kSizes) {
    EXPECT_EQ(DocumentMemory::renderBufferBytesFor(size.rendered), size.buffer) << size.rendered;
  }

  DocumentMemory memory;
  std::size_t bytes = 0;
  char* const small = memory.renderBuffer(100, bytes);
  EXPECT_EQ(bytes, 64 * kKiB);
  EXPECT_EQ(memory.heldBytes(), 64 * kKiB);
  EXPECT_EQ(memory.renderBuffer(16 * 64 * kKiB, bytes), small);  // still fits
  char* const large = memory.renderBuffer(12 * 1000 * 1000, bytes);
  EXPECT_EQ(bytes, 768 * kKiB);
  EXPECT_EQ(memory.heldBytes(), 768 * kKiB);  // the small one given back
  std::memset(large, 'x', bytes);
  EXPECT_EQ(memory.renderBuffer(100, bytes), large);  // a smaller save keeps the larger one
  EXPECT_EQ(bytes, 768 * kKiB);
}
