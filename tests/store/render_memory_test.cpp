// Rendering the runtime file while memory runs out: whichever allocation fails, the render
// raises std::bad_alloc, so that no save ever writes a shortened file over a whole one.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include "store/runtime_store.h"
#include "tests/xml/test_support.h"

namespace {

TEST(RenderMemoryTest, RunningOutOfMemoryAnywhereFailsTheWholeRender) {
  std::unique_ptr<Orlo::XmlElement> root(new Orlo::XmlElement("Runtime", ""));
  for (int i = 0; i < 200; ++i) {
    auto* endpoint = new Orlo::XmlElement("endpoint", "");
    root->appendChild(endpoint);
    endpoint->appendAttribute(
        new Orlo::XmlAttribute("guid", "{0.0.0.00000000}.{" + std::to_string(i) + "}", ""));
  }
  const std::string whole = Store::RenderRuntimeFile(*root);
  long failAt = 0;
  for (;; ++failAt) {
    ASSERT_LT(failAt, 10000);
    XmlTest::failAllocationAfter(failAt);
    std::string bytes;
    bool raised = false;
    try {
      bytes = Store::RenderRuntimeFile(*root);
    } catch (const std::bad_alloc&) {
      raised = true;
    }
    const bool reached = !XmlTest::allocationFailurePending();
    XmlTest::failAllocationAfter(-1);
    if (!reached) {
      EXPECT_EQ(bytes, whole);
      break;
    }
    EXPECT_TRUE(raised) << "allocation " << failAt << " failed and the render returned "
                        << bytes.size() << " of " << whole.size() << " bytes";
  }
  EXPECT_GE(failAt, 3);
}

}  // namespace
