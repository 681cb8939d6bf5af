// Rules that hold for every store alike: a NULL text changes nothing and writes nothing, and a
// text that a load returned stays valid and unchanged through every store of another setting.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace StoreTest {
namespace {

using EveryStoreTest = HostTest;

TEST_F(EveryStoreTest, NullTextsChangeNothingAndWriteNothing) {
  struct Case {
    const char* call;
    std::function<void(const RuntimeApi&)> store;
  };
  const std::vector<Case> cases = {
      {"SaveSelectedProfile(NULL)",
       [](const RuntimeApi& api) { api.SaveSelectedProfile(nullptr); }},
      {"SaveSystemID(NULL)", [](const RuntimeApi& api) { api.SaveSystemID(nullptr); }},
      {"SaveProfileInfo(NULL, e, a, v)",
       [](const RuntimeApi& api) { api.SaveProfileInfo(nullptr, "e", "a", "v"); }},
      {"SaveProfileInfo(t, NULL, a, v)",
       [](const RuntimeApi& api) { api.SaveProfileInfo("t", nullptr, "a", "v"); }},
      {"SaveProfileInfo(t, e, NULL, v)",
       [](const RuntimeApi& api) { api.SaveProfileInfo("t", "e", nullptr, "v"); }},
      {"SaveProfileInfo(t, e, a, NULL)",
       [](const RuntimeApi& api) { api.SaveProfileInfo("t", "e", "a", nullptr); }},
      {"SaveSelectedPeripheral(NULL, a.tun)",
       [](const RuntimeApi& api) { api.SaveSelectedPeripheral(nullptr, "a.tun"); }},
      {"SaveSelectedPeripheral({A}, NULL)",
       [](const RuntimeApi& api) { api.SaveSelectedPeripheral("{A}", nullptr); }},
  };
  // Not in the writer's form, so that even an identical rewrite would show.
  const std::string bytes = "<Runtime><selected_profile value=\"p\"/></Runtime>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    openWith(bytes);
    c.store(api());
    EXPECT_EQ(fileBytes(), bytes);
    EXPECT_EQ(Text(api().LoadSelectedProfile()), "p");
    EXPECT_EQ(api().LoadProfileInfo("t", "e", "a"), nullptr);
    EXPECT_EQ(api().LoadSelectedPeripheral("{A}"), nullptr);
  }
}

TEST_F(EveryStoreTest, ALoadedTextStaysValidAcrossStoresOfOtherSettings) {
  struct Case {
    const char* setting;
    std::function<void(const RuntimeApi&)> store;
    std::function<const char*(const RuntimeApi&)> load;
    const char* stored;
    // Stores of every other setting, ending with the effect flag as `flag`.
    std::function<void(const RuntimeApi&)> otherStores;
    int flag;
  };
  const std::vector<Case> cases = {
      {"selected profile", [](const RuntimeApi& api) { api.SaveSelectedProfile("game"); },
       [](const RuntimeApi& api) { return api.LoadSelectedProfile(); }, "game",
       [](const RuntimeApi& api) {
         api.SaveKavixEnable(0);
         api.SaveSystemID("id");
         api.SaveProfileInfo("t", "e", "a", "v");
         api.SaveSelectedPeripheral("{A}", "a.tun");
       },
       0},
      {"profile information",
       [](const RuntimeApi& api) { api.SaveProfileInfo("t", "e", "a", "kept"); },
       [](const RuntimeApi& api) { return api.LoadProfileInfo("t", "e", "a"); }, "kept",
       [](const RuntimeApi& api) {
         api.SaveProfileInfo("t", "other", "a", "x");
         api.SaveProfileInfo("u", "e", "a", "y");
         api.SaveKavixEnable(1);
         api.SaveSelectedProfile("p");
         api.SaveSystemID("s");
         api.SaveSelectedPeripheral("{A}", "a.tun");
       },
       1},
      {"tuning file", [](const RuntimeApi& api) { api.SaveSelectedPeripheral("{A}", "kept.tun"); },
       [](const RuntimeApi& api) { return api.LoadSelectedPeripheral("{A}"); }, "kept.tun",
       [](const RuntimeApi& api) {
         api.SaveSelectedPeripheral("{B}", "b.tun");
         api.SaveKavixEnable(0);
         api.SaveSelectedProfile("p");
         api.SaveSystemID("s");
         api.SaveProfileInfo("t", "e", "a", "v");
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    open();
    c.store(api());
    const char* loaded = c.load(api());
    ASSERT_NE(loaded, nullptr);
    c.otherStores(api());
    EXPECT_EQ(api().LoadKavixEnable(), c.flag);
    EXPECT_STREQ(loaded, c.stored);
    EXPECT_EQ(c.load(api()), loaded);
    api().CloseRuntimeFile();
    std::filesystem::remove(folder().filePath(kFileName));
  }
}

// On a file that holds duplicates of every setting, each store removes those of its own
// setting and nothing else: a text loaded from another setting stays valid and unchanged,
// even one in a later profile element of the type that a store writes into.
TEST_F(EveryStoreTest, ALoadedTextStaysValidWhereStoresRemoveDuplicates) {
  openWith(
      "<Runtime><selected_profile value=\"p1\" value=\"p2\"/>"
      "<profile type=\"t\"><e a=\"e1\"/><e a=\"e2\"/></profile>"
      "<profile type=\"t\"><x a=\"x\"/><e a=\"e3\"/></profile>"
      "<peripheral><endpoint guid=\"{A}\" tuning_file=\"a1\"/>"
      "<endpoint guid=\"{B}\" tuning_file=\"b\"/><endpoint guid=\"{A}\" tuning_file=\"a2\"/>"
      "</peripheral></Runtime>");
  const char* profile = api().LoadSelectedProfile();
  const char* info = api().LoadProfileInfo("t", "x", "a");
  const char* tuningFile = api().LoadSelectedPeripheral("{B}");
  ASSERT_STREQ(profile, "p1");
  ASSERT_STREQ(info, "x");
  ASSERT_STREQ(tuningFile, "b");

  api().SaveProfileInfo("t", "e", "a", "new");
  api().SaveSelectedPeripheral("{A}", "new");
  api().SaveKavixEnable(0);
  api().SaveSystemID("s");
  EXPECT_STREQ(profile, "p1");
  EXPECT_EQ(api().LoadSelectedProfile(), profile);
  api().SaveSelectedProfile("q");
  EXPECT_STREQ(info, "x");
  EXPECT_EQ(api().LoadProfileInfo("t", "x", "a"), info);
  EXPECT_STREQ(tuningFile, "b");
  EXPECT_EQ(api().LoadSelectedPeripheral("{B}"), tuningFile);

  EXPECT_EQ(Text(api().LoadSelectedProfile()), "q");
  EXPECT_EQ(Text(api().LoadProfileInfo("t", "e", "a")), "new");
  EXPECT_EQ(Text(api().LoadSelectedPeripheral("{A}")), "new");
}

}  // namespace
}  // namespace StoreTest
