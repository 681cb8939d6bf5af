// The runtime document's memory over many stores in one open: what each store replaces is
// reused, so the memory stops growing once the stores repeat. Run on the file system in
// memory, so that 100,000 saves cost no disk.
#include "xml/document_memory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "memory_file_system.h"
#include "platform/large_memory.h"
#include "store/runtime_store.h"

namespace StoreTest {
namespace {

const Orlo::DocumentMemory& DocumentMemory() {
  const Orlo::DocumentMemory* memory = Orlo::DocumentMemory::of(Store::RuntimeRoot()->memory());
  if (memory == nullptr) throw std::logic_error("the document has no document memory");
  return *memory;
}

// What the memory may hold by its header's bound: twice the blocks in use, one chunk and
// the render buffer.
std::size_t Bound(const Orlo::DocumentMemory& memory) {
  return 2 * memory.usedBytes() + Orlo::DocumentMemory::kChunkBytes +
         Orlo::DocumentMemory::kRenderBufferBytes;
}

std::string RuntimeFile(int endpoints) {
  std::string bytes = std::string(Store::kDeclaration) + "\r\n<Runtime>\r\n    <peripheral>\r\n";
  for (int i = 0; i < endpoints; ++i) {
    bytes += "        <endpoint guid=\"{" + std::to_string(i) + "}\" tuning_file=\"t.xml\"/>\r\n";
  }
  return bytes + "    </peripheral>\r\n</Runtime>\r\n";
}

// Store `index` of a fixed cycle: every kind of store, each replacing a value of one of a
// few keys by one of many lengths, endpoints new and old.
// `count` copies of `byte`.
std::string Text(int count, char byte) {
  return std::string(static_cast<std::size_t>(count), byte);
}

void Store(int index) {
  const int key = index / 5;
  switch (index % 5) {
    case 0:
      Store::SaveSelectedPeripheral(("{" + std::to_string(key % 90) + "}").c_str(),
                                    Text(1 + key % 37, 't').c_str());
      break;
    case 1:
      Store::SaveProfileInfo(key % 2 == 0 ? "Music" : "Movie",
                             ("value" + std::to_string(key % 12)).c_str(), "level",
                             Text(1 + key % 23, '5').c_str());
      break;
    case 2:
      Store::SaveKavixEnable(key % 2);
      break;
    case 3:
      Store::SaveSelectedProfile(Text(1 + key % 41, 'p').c_str());
      break;
    default:
      Store::SaveSystemID(Text(1 + key % 29, 's').c_str());
      break;
  }
}

TEST(StoreDocumentMemoryTest, AHundredThousandStoresInOneOpenKeepTheMemoryBounded) {
  constexpr int kCycle = 5 * 90 * 4;  // every store kind, every endpoint key, four rounds
  constexpr int kStores = 100000;
  TestSupport::MemoryFileSystem files;
  TestSupport::InstalledFileSystem installed(files);
  files.makeFolder("/runtime");
  const std::string path = "/runtime/settings.xml";
  files.setContent(path, RuntimeFile(60));

  Store::OpenRuntimeFile(path.c_str());
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  const std::size_t opened = DocumentMemory().heldBytes();
  // Two cycles reach every state the cycle goes through: from then on, the stores only
  // reuse what earlier ones freed.
  for (int i = 0; i < 2 * kCycle; ++i) Store(i % kCycle);
  const std::size_t settled = DocumentMemory().heldBytes();
  std::vector<std::size_t> heldAfterCycle;
  for (int i = 2 * kCycle; i < kStores; ++i) {
    Store(i % kCycle);
    if (i % kCycle == kCycle - 1) heldAfterCycle.push_back(DocumentMemory().heldBytes());
  }
  ASSERT_GT(heldAfterCycle.size(), 50u);
  for (std::size_t held : heldAfterCycle) EXPECT_EQ(held, settled);
  // Between the ends of two cycles the memory holds the chunks and the blocks in use, which
  // change within a cycle: within the bound.
  EXPECT_LE(DocumentMemory().heldBytes(), Bound(DocumentMemory()));
  // The document grew by 30 endpoints and a few profile values: a chunk or two more.
  EXPECT_LE(settled, opened + 2 * Orlo::DocumentMemory::kChunkBytes);
  EXPECT_LE(DocumentMemory().usedBytes(), settled);

  // Every store was saved, and the file holds the last of each.
  EXPECT_EQ(files.replaces(), kStores);
  EXPECT_EQ(files.content(path), Store::RenderRuntimeFile(*Store::RuntimeRoot()));
  const int last = (kStores - 1) % kCycle;
  const int lastPeripheral = last - last % 5;
  const std::string guid = "{" + std::to_string(lastPeripheral / 5 % 90) + "}";
  EXPECT_EQ(std::string(Store::LoadSelectedPeripheral(guid.c_str())),
            Text(1 + lastPeripheral / 5 % 37, 't'));
  Store::CloseRuntimeFile();
}

// Every store kind walks its text through every size, each store replacing the one before:
// the memory holds what the document needs at each step, not a freed block of every size
// it went through.
TEST(StoreDocumentMemoryTest, StoresWalkingEverySizeHoldWhatTheDocumentNeeds) {
  constexpr int kLongest = Orlo::DocumentMemory::kLargestSmallBlock + 64;
  TestSupport::MemoryFileSystem files;
  TestSupport::InstalledFileSystem installed(files);
  files.makeFolder("/runtime");
  const std::string path = "/runtime/settings.xml";
  files.setContent(path, RuntimeFile(60));
  Store::OpenRuntimeFile(path.c_str());
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  Store::SaveSystemID("");
  const std::size_t heldBefore = DocumentMemory().heldBytes();
  const std::size_t usedBefore = DocumentMemory().usedBytes();
  std::size_t mostHeld = 0;
  for (int size = 1; size <= kLongest; ++size) {
    Store::SaveSystemID(Text(size, 's').c_str());
    Store::SaveSelectedProfile(Text(size, 'p').c_str());
    Store::SaveProfileInfo("Music", "bass", "level", Text(size, '5').c_str());
    Store::SaveSelectedPeripheral("{7}", Text(size, 't').c_str());
    const std::size_t held = DocumentMemory().heldBytes();
    if (held > mostHeld) mostHeld = held;
    if (held > Bound(DocumentMemory())) {
      ADD_FAILURE() << "at size " << size << " the memory holds " << held << " bytes, "
                    << DocumentMemory().usedBytes() << " of them in use";
      break;
    }
  }
  const std::size_t heldAfter = DocumentMemory().heldBytes();
  const std::size_t grown = DocumentMemory().usedBytes() - usedBefore;
  RecordProperty("held_before", static_cast<int>(heldBefore));
  RecordProperty("held_after", static_cast<int>(heldAfter));
  RecordProperty("most_held", static_cast<int>(mostHeld));
  // Four texts of kLongest bytes more, each a block of its own with its header, and the
  // profile value's new element.
  EXPECT_LE(heldAfter, heldBefore + 2 * grown + Orlo::DocumentMemory::kChunkBytes);
  EXPECT_LE(mostHeld, heldBefore + 8 * (kLongest + 64) + Orlo::DocumentMemory::kChunkBytes);
  EXPECT_EQ(files.content(path), Store::RenderRuntimeFile(*Store::RuntimeRoot()));
  EXPECT_EQ(std::string(Store::LoadSelectedProfile()), Text(kLongest, 'p'));
  Store::CloseRuntimeFile();
}

// The file system in memory, its files announcing half their size when `halve` is set, as a
// file that grows while it is read does.
class GrowingFileSystem : public TestSupport::MemoryFileSystem {
 public:
  bool halve = false;

  using MemoryFileSystem::info;
  Platform::FileInfo info(Platform::FileHandle file) override {
    Platform::FileInfo found = MemoryFileSystem::info(file);
    if (halve) found.size /= 2;
    return found;
  }
};

// The open reads the file into its document's memory, where a large one is a mapping in huge
// pages with the tree; a file that grew while it was read is read whole all the same.
TEST(StoreDocumentMemoryTest, AnOpenReadsTheFileIntoItsDocumentsMemory) {
  struct Case {
    const char* label;
    int endpoints;
    bool grows;
  };
  const Case cases[] = {
      {"small", 60, false},
      {"small, grows while read", 60, true},
      {"large", 60000, false},
      {"large, grows while read", 60000, true},
  };
  const bool mapsLarge = Orlo::DocumentMemory::pooled() && Platform::hugePageBytes() != 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GrowingFileSystem files;
    TestSupport::InstalledFileSystem installed(files);
    files.makeFolder("/runtime");
    const std::string path = "/runtime/settings.xml";
    files.setContent(path, RuntimeFile(c.endpoints));
    files.halve = c.grows;
    const std::size_t mappedBefore = Platform::mappedMemoryBytes();
    Store::OpenRuntimeFile(path.c_str());
    ASSERT_NE(Store::RuntimeRoot(), nullptr);
    EXPECT_EQ(Store::RenderRuntimeFile(*Store::RuntimeRoot()), files.content(path));
    // Only the file read at the size it announced is read into a mapping: a larger one
    // moved to the heap, and its document adopted it there.
    const bool mapped = mapsLarge && c.endpoints > 1000 && !c.grows;
    EXPECT_EQ(DocumentMemory().mappedBytes() > 0, mapped);
    EXPECT_EQ(Platform::mappedMemoryBytes() - mappedBefore, DocumentMemory().mappedBytes());
    Store::CloseRuntimeFile();
    EXPECT_EQ(Platform::mappedMemoryBytes(), mappedBefore);
  }
}

}  // namespace
}  // namespace StoreTest
