// The allocator of elements and attribute records: slots are reused, a large tree comes
// from few heap blocks, and once no element and no attribute record exists nothing is held,
// also when several threads build and free trees at once.
#include "xml/tree_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "xml/xml_element.h"

namespace {

using Orlo::XmlAttribute;
using Orlo::XmlElement;

// A root with `count` children of two attributes each, as a runtime file's endpoints.
std::string wideDocument(int count) {
  std::string text = "<Runtime>\n  <peripheral>\n";
  for (int i = 0; i < count; ++i) {
    text += "    <endpoint guid=\"{0.0.0.00000000}.{" + std::to_string(i) +
            "}\" tuning_file=\"tunings/ep" + std::to_string(i) + ".xml\"/>\n";
  }
  return text + "  </peripheral>\n</Runtime>\n";
}

class TreeMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Orlo::treePoolsEnabled()) {
      GTEST_SKIP() << "this build gives every element its own heap block, so that the "
                      "sanitizers see each use after free";
    }
    ASSERT_EQ(Orlo::treePoolHeldBytes(), 0u) << "a tree was left over by another test";
  }
};

TEST_F(TreeMemoryTest, FreeingTheLastTreeReleasesEverything) {
  std::unique_ptr<XmlElement> root(XmlElement::parseText(wideDocument(5000)));
  // 5002 elements and 10000 attribute records, at least.
  EXPECT_GE(Orlo::treePoolHeldBytes(), 5002 * sizeof(XmlElement) + 10000 * sizeof(XmlAttribute));
  root.reset();
  EXPECT_EQ(Orlo::treePoolHeldBytes(), 0u);
}

TEST_F(TreeMemoryTest, ALargeTreeComesFromFewHeapBlocks) {
  const std::string text = wideDocument(20000);
  const long before = XmlTest::liveAllocations();
  std::unique_ptr<XmlElement> root(XmlElement::parseText(text));
  const long blocks = XmlTest::liveAllocations() - before;
  // Per endpoint: three list entries and two long values; the element and its two records
  // share chunks, so well under six blocks each.
  EXPECT_LT(blocks, 20000 * 5 + 20000 / 10);
  EXPECT_GE(blocks, 20000 * 5);
}

TEST_F(TreeMemoryTest, AFreedSlotIsTheNextOneTaken) {
  std::unique_ptr<XmlElement> keep(new XmlElement("keep", ""));
  // Only the addresses are compared, taken while the objects were alive.
  XmlElement* first = new XmlElement("a", "");
  const auto firstAddress = reinterpret_cast<std::uintptr_t>(first);
  delete first;
  std::unique_ptr<XmlElement> second(new XmlElement("b", ""));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.get()), firstAddress);
  XmlAttribute* record = new XmlAttribute("n", "v", "");
  const auto recordAddress = reinterpret_cast<std::uintptr_t>(record);
  delete record;
  std::unique_ptr<XmlAttribute> again(new XmlAttribute("m", "w", ""));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again.get()), recordAddress);
}

TEST_F(TreeMemoryTest, ThreadsBuildingTreesAtOnceLeaveNothing) {
  const std::string text = wideDocument(300);
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  std::vector<int> endpoints(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        std::unique_ptr<XmlElement> root(XmlElement::parseText(text));
        endpoints[static_cast<std::size_t>(t)] +=
            static_cast<int>(root->findChild("peripheral")->children.size());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : endpoints) EXPECT_EQ(count, 300 * kRounds);
  EXPECT_EQ(Orlo::treePoolHeldBytes(), 0u);
}

}  // namespace
