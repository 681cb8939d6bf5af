// The conversion of a stored flag text to a number: atoi's rules, saturating at 32 bits.
#include <gtest/gtest.h>

#include "flag_texts.h"
#include "store/runtime_store.h"

namespace StoreTest {
namespace {

TEST(FlagValueTest, ConvertsLikeAtoiAndSaturates) {
  for (const FlagText& c : FlagTexts()) {
    EXPECT_EQ(Store::ParseFlagValue(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

}  // namespace
}  // namespace StoreTest
