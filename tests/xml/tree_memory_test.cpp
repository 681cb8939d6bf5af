// The allocator of elements and attribute records: slots are reused, a large tree comes
// from few heap blocks, a freed tree small enough is kept whole for the next parse and
// within the stated limit, a larger one is freed with everything the reserve kept, and
// what is reused reads as new, also when several threads build and free trees at once.
#include "xml/tree_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "xml/parser.h"
#include "xml/tree_reserve.h"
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
    Orlo::releaseTreeReserve();
    ASSERT_EQ(Orlo::treePoolHeldBytes(), 0u) << "a tree was left over by another test";
  }
};

// Everything the tree memory holds: the pools' chunks and the kept objects' entries and texts.
std::size_t treeMemoryBytes() {
  return Orlo::treePoolHeldBytes() + Orlo::treeReserveBytes();
}

TEST_F(TreeMemoryTest, FreeingALargeTreeReleasesEverything) {
  std::unique_ptr<XmlElement> root(XmlElement::parseText(wideDocument(5000)));
  // 5002 elements and 10000 attribute records, at least: past the reserve's limit.
  EXPECT_GE(Orlo::treePoolHeldBytes(), 5002 * sizeof(XmlElement) + 10000 * sizeof(XmlAttribute));
  ASSERT_GT(Orlo::treePoolHeldBytes(), Orlo::kTreeReserveLimitBytes);
  root.reset();
  EXPECT_EQ(Orlo::treePoolHeldBytes(), 0u);
  EXPECT_EQ(Orlo::treeReserveBytes(), 0u);
}

TEST_F(TreeMemoryTest, ASmallFreedTreeIsKeptWithinTheLimitForTheNextParse) {
  const std::string text = wideDocument(1000);
  delete XmlElement::parseText(text);
  EXPECT_GT(treeMemoryBytes(), 0u);
  EXPECT_LE(treeMemoryBytes(), Orlo::kTreeReserveLimitBytes);
  // The same tree again: its elements, records, list entries and texts are the kept ones;
  // only the parse's own stack of open elements is new.
  const long before = XmlTest::allocationsMade();
  std::unique_ptr<XmlElement> again(XmlElement::parseText(text));
  EXPECT_LE(XmlTest::allocationsMade() - before, 4);
  EXPECT_EQ(again->findChild("peripheral")->children.size(), 1000u);
  again.reset();
  Orlo::releaseTreeReserve();
  EXPECT_EQ(treeMemoryBytes(), 0u);
}

TEST_F(TreeMemoryTest, FreeingALargeTreeEmptiesTheReserve) {
  delete XmlElement::parseText(wideDocument(100));
  ASSERT_GT(Orlo::treeReserveBytes(), 0u);
  // Built by hand, so that it does not take what the reserve holds.
  std::unique_ptr<XmlElement> large(new XmlElement("Runtime", ""));
  for (int i = 0; i < 10000; ++i) {
    XmlElement* child = new XmlElement("endpoint", "");
    large->appendChild(child);
    child->appendAttribute(new XmlAttribute("guid", std::to_string(i), ""));
  }
  large.reset();
  EXPECT_EQ(Orlo::treeReserveBytes(), 0u);
  EXPECT_EQ(Orlo::treePoolHeldBytes(), 0u);
}

TEST_F(TreeMemoryTest, LongTextsAreNotKept) {
  const std::string longText(Orlo::kTreeReserveMaxTextBytes + 1, 'x');
  delete XmlElement::parseText("<a v='" + longText + "'>" + longText + "</a>");
  delete XmlElement::parseText("<r><a v='" + longText + "'>" + longText + "</a></r>");
  EXPECT_EQ(Orlo::treeReserveBytes(), 0u);
}

// Kept objects come back with their old texts' room but none of their old content.
TEST_F(TreeMemoryTest, ReusedObjectsReadAsNewOnes) {
  const std::string documents[] = {
      "<p:Runtime a='1' b=\"two\">text<x:child c='a long value of forty bytes and more'>"
      "inner text</x:child><leaf/></p:Runtime>",
      "<Runtime><e/><e k=''/><e>t</e><q:e/></Runtime>",
      "<r>\n  <a1 n='v'/>\n  <a2 n='v' m='w'><b>deep<c z='1'/></b></a2>\n</r>",
      "<single/>",
      "<Runtime>" + wideDocument(50) + "</Runtime>",
  };
  std::vector<std::string> fresh;
  for (const std::string& document : documents) {
    Orlo::releaseTreeReserve();
    std::unique_ptr<XmlElement> root(XmlElement::parseText(document));
    fresh.push_back(XmlTest::describe(*root));
  }
  // Each document parsed after each other one was freed.
  for (std::size_t before = 0; before < std::size(documents); ++before) {
    for (std::size_t now = 0; now < std::size(documents); ++now) {
      SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(now));
      Orlo::releaseTreeReserve();
      delete XmlElement::parseText(documents[before]);
      std::unique_ptr<XmlElement> root(XmlElement::parseText(documents[now]));
      EXPECT_EQ(XmlTest::describe(*root), fresh[now]);
    }
  }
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

// Running out of memory while kept objects are being reused leaves none of their old texts
// in the tree, and nothing behind: the root read in place keeps only what it had.
TEST_F(TreeMemoryTest, RunningOutOfMemoryWhileReusingKeepsNothingStale) {
  const std::string kept = "<stale a='stale'><stale b='stale'/><stale c='stale'/></stale>";
  const std::string longText(40, 'n');
  const std::string text =
      "<r " + longText + "='" + longText + "'><" + longText + " " + longText + "='v'/><c/></r>";
  for (long failAt = 0;; ++failAt) {
    SCOPED_TRACE("allocation " + std::to_string(failAt) + " fails");
    ASSERT_LT(failAt, 1000);
    const long before = XmlTest::liveAllocations();
    delete XmlElement::parseText(kept);
    ASSERT_GT(Orlo::treeReserveBytes(), 0u);
    XmlElement root("root", "");
    Orlo::Parser parser(text.data(), static_cast<std::uint32_t>(text.size()));
    XmlTest::failAllocationAfter(failAt);
    bool raised = false;
    try {
      root.parse(parser);
    } catch (const std::bad_alloc&) {
      raised = true;
    }
    const bool reached = !XmlTest::allocationFailurePending();
    XmlTest::failAllocationAfter(-1);
    EXPECT_EQ(XmlTest::describe(root).find("stale"), std::string::npos) << XmlTest::describe(root);
    if (!raised) {
      EXPECT_FALSE(reached);
      EXPECT_EQ(XmlTest::describe(root), "(r @" + longText + "[" + longText + "] (" + longText +
                                             " @" + longText + "[v]) (c))");
      break;
    }
    for (XmlElement* child : root.children) delete child;
    root.children.clear();
    for (XmlAttribute* attribute : root.attributes) delete attribute;
    root.attributes.clear();
    EXPECT_EQ(XmlTest::liveAllocations(), before);
  }
}

TEST_F(TreeMemoryTest, ThreadsBuildingTreesAtOnceKeepAtMostTheLimit) {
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
  EXPECT_LE(treeMemoryBytes(), Orlo::kTreeReserveLimitBytes);
  Orlo::releaseTreeReserve();
  EXPECT_EQ(treeMemoryBytes(), 0u);
}

}  // namespace
