// What the store keeps of the tree memory once CloseRuntimeFile has dropped the document:
// nothing after a large document, at most the reserve's stated limit after a small one, also
// after stores that replaced elements.
#include "xml/tree_memory.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime_file.h"
#include "store/runtime_store.h"
#include "xml/tree_reserve.h"

namespace StoreTest {
namespace {

std::string runtimeFile(int endpoints) {
  std::string bytes = std::string(Store::kDeclaration) + "\r\n<Runtime>\r\n    <peripheral>\r\n";
  for (int i = 0; i < endpoints; ++i) {
    bytes += "        <endpoint guid=\"{" + std::to_string(i) + "}\" tuning_file=\"t.xml\"/>\r\n";
  }
  return bytes + "    </peripheral>\r\n</Runtime>\r\n";
}

std::size_t treeMemoryBytes() {
  return Orlo::treePoolHeldBytes() + Orlo::treeReserveBytes();
}

TEST(StoreTreeMemoryTest, CloseKeepsNothingOfALargeDocumentAndLittleOfASmallOne) {
  if (!Orlo::treePoolsEnabled()) {
    GTEST_SKIP() << "this build gives every element its own heap block";
  }
  struct Case {
    int endpoints;
    bool kept;  // whether its memory stays in the reserve after the close
  };
  for (const Case c : {Case{20000, false}, Case{200, true}}) {
    SCOPED_TRACE(std::to_string(c.endpoints) + " endpoints");
    TestFolder folder;
    folder.write("runtime.xml", runtimeFile(c.endpoints));
    Orlo::releaseTreeReserve();
    ASSERT_EQ(treeMemoryBytes(), 0u);

    Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
    const std::string last = "{" + std::to_string(c.endpoints - 1) + "}";
    ASSERT_STREQ(Store::LoadSelectedPeripheral(last.c_str()), "t.xml");
    EXPECT_GT(Orlo::treePoolHeldBytes(), 0u);
    Store::SaveSelectedPeripheral("{7}", "other.xml");
    Store::SaveProfileInfo("Music", "bass", "level", "3");
    Store::SaveProfileInfo("Music", "bass", "level", "4");
    Store::CloseRuntimeFile();
    if (c.kept) {
      EXPECT_GT(treeMemoryBytes(), 0u);
      EXPECT_LE(treeMemoryBytes(), Orlo::kTreeReserveLimitBytes);
    } else {
      EXPECT_EQ(treeMemoryBytes(), 0u);
    }

    // And the file holds what was stored, read again from what the reserve kept.
    Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
    EXPECT_STREQ(Store::LoadSelectedPeripheral("{7}"), "other.xml");
    EXPECT_STREQ(Store::LoadProfileInfo("Music", "bass", "level"), "4");
    Store::CloseRuntimeFile();
    Orlo::releaseTreeReserve();
    EXPECT_EQ(treeMemoryBytes(), 0u);
  }
}

}  // namespace
}  // namespace StoreTest
