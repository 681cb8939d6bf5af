// A store that runs out of memory, wherever the allocation fails, reports
// KAVIX_RESULT_OUT_OF_MEMORY, and the next store that has memory saves and reports
// KAVIX_RESULT_OK.
#include <gtest/gtest.h>

#include <string>

#include "runtime_file.h"
#include "store/call_result.h"
#include "store/runtime_store.h"
#include "tests/xml/test_support.h"

namespace {

// Repeats one store, failing its first allocation, then its second and so on, until a round ends
// with the injected failure still pending: the store then needed no further allocation and ran
// whole. Each failed round must report KAVIX_RESULT_OUT_OF_MEMORY, and a store of another setting
// right after it must succeed. The injection is switched off with -1 before the expectations,
// which may allocate as well.
TEST(ResultMemoryTest, EveryFailedAllocationOfAStoreSaysOutOfMemory) {
  StoreTest::TestFolder folder;
  const std::string path = folder.file("runtime.xml");
  folder.write("runtime.xml", StoreTest::ProfileRuntimeFileBytes("old"));
  Store::OpenRuntimeFile(path.c_str());
  long failAt = 0;
  for (;; ++failAt) {
    ASSERT_LT(failAt, 10000);
    // A new value in each round, so that no store repeats what is already stored.
    const std::string value = "v" + std::to_string(failAt);
    Store::BeginCall();
    XmlTest::failAllocationAfter(failAt);
    Store::SaveProfileInfo("type", "element", "attribute", value.c_str());
    const bool reached = !XmlTest::allocationFailurePending();
    XmlTest::failAllocationAfter(-1);
    if (!reached) {
      EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_OK) << Store::LastResultText();
      break;
    }
    EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_OUT_OF_MEMORY)
        << "allocation " << failAt << ": " << Store::LastResultText();
    Store::BeginCall();
    Store::SaveSystemID("after");
    EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_OK) << Store::LastResultText();
  }
  // Guards against a loop that ended before any real failure was tried.
  EXPECT_GE(failAt, 3);
  Store::CloseRuntimeFile();
}

}  // namespace
