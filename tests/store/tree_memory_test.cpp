// What the store keeps of the element pools: nothing once CloseRuntimeFile has dropped the
// document, however large it was, and after stores that replaced elements.
#include "xml/tree_memory.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime_file.h"
#include "store/runtime_store.h"

namespace StoreTest {
namespace {

TEST(StoreTreeMemoryTest, CloseKeepsNothingOfTheDocument) {
  if (!Orlo::treePoolsEnabled()) {
    GTEST_SKIP() << "this build gives every element its own heap block";
  }
  TestFolder folder;
  std::string bytes = std::string(Store::kDeclaration) + "\r\n<Runtime>\r\n    <peripheral>\r\n";
  for (int i = 0; i < 2000; ++i) {
    bytes += "        <endpoint guid=\"{" + std::to_string(i) + "}\" tuning_file=\"t.xml\"/>\r\n";
  }
  bytes += "    </peripheral>\r\n</Runtime>\r\n";
  folder.write("runtime.xml", bytes);
  ASSERT_EQ(Orlo::treePoolHeldBytes(), 0u);

  Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
  ASSERT_STREQ(Store::LoadSelectedPeripheral("{1999}"), "t.xml");
  EXPECT_GT(Orlo::treePoolHeldBytes(), 0u);
  Store::SaveSelectedPeripheral("{7}", "other.xml");
  Store::SaveProfileInfo("Music", "bass", "level", "3");
  Store::SaveProfileInfo("Music", "bass", "level", "4");
  Store::CloseRuntimeFile();
  EXPECT_EQ(Orlo::treePoolHeldBytes(), 0u);

  // And the file holds what was stored.
  Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
  EXPECT_STREQ(Store::LoadSelectedPeripheral("{7}"), "other.xml");
  EXPECT_STREQ(Store::LoadProfileInfo("Music", "bass", "level"), "4");
  Store::CloseRuntimeFile();
  EXPECT_EQ(Orlo::treePoolHeldBytes(), 0u);
}

}  // namespace
}  // namespace StoreTest
