// The effect flag, the selected profile and the system identifier.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flag_texts.h"
#include "host_fixture.h"

namespace StoreTest {
namespace {

using ScalarSettingsTest = HostTest;

// The expected bytes are written out in full, so this check does not lean on RuntimeFileBytes as
// the later flag tests do.
TEST_F(ScalarSettingsTest, EnablingOnAFreshFileWritesExactlyFourLines) {
  open();
  api().SaveKavixEnable(1);
  EXPECT_EQ(fileBytes(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<Runtime>\r\n"
            "    <kavix_enabled value=\"1\"/>\r\n"
            "</Runtime>\r\n");
}

TEST_F(ScalarSettingsTest, OnlyExactlyOneIsStoredAsEnabled) {
  struct Case {
    int enable;
    const char* stored;
    int loaded;
  };
  // The first case leaves "1" in the file, so the save of 0 must really overwrite it. A nonzero
  // value is not enough to enable: 2 is stored as "0" and loads as 0.
  const Case cases[] = {{1, "1", 1}, {0, "0", 0}, {2, "0", 0}, {-1, "0", 0}, {INT32_MIN, "0", 0}};
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enable);
    api().SaveKavixEnable(c.enable);
    // The bytes are compared before the load, because a load that finds no flag writes one and
    // could hide a save that stored nothing.
    EXPECT_EQ(fileBytes(),
              RuntimeFileBytes({"<Runtime>",
                                std::string("    <kavix_enabled value=\"") + c.stored + "\"/>",
                                "</Runtime>"}));
    EXPECT_EQ(api().LoadKavixEnable(), c.loaded);
  }
}

TEST_F(ScalarSettingsTest, LoadingAnAbsentFlagStoresAndReturnsOne) {
  open();
  EXPECT_EQ(api().LoadKavixEnable(), 1);
  EXPECT_EQ(fileBytes(),
            RuntimeFileBytes({"<Runtime>", "    <kavix_enabled value=\"1\"/>", "</Runtime>"}));
}

TEST_F(ScalarSettingsTest, FlagWithoutValueAttributeGetsOneAdded) {
  // The element goes in unindented and comes out with four spaces, as storing the default writes
  // the file in its own layout. The new attribute lands after the one already there.
  openWith(RuntimeFileBytes({"<Runtime>", "<kavix_enabled other=\"x\"/>", "</Runtime>"}));
  EXPECT_EQ(api().LoadKavixEnable(), 1);
  EXPECT_EQ(fileBytes(),
            RuntimeFileBytes(
                {"<Runtime>", "    <kavix_enabled other=\"x\" value=\"1\"/>", "</Runtime>"}));
}

TEST_F(ScalarSettingsTest, StoredFlagTextsReadLikeAtoiSaturatingAt32Bits) {
  for (const FlagText& c : FlagTexts()) {
    if (!c.inFile) continue;
    SCOPED_TRACE("value \"" + c.text + "\"");
    // The text is put between the quotes unescaped, so a table row must be fit to stand in an
    // attribute. The element is unindented, so a rewrite, which would indent it, shows in the byte
    // comparison.
    const std::string bytes =
        RuntimeFileBytes({"<Runtime>", "<kavix_enabled value=\"" + c.text + "\"/>", "</Runtime>"});
    openWith(bytes);
    EXPECT_EQ(api().LoadKavixEnable(), c.value);
    EXPECT_EQ(fileBytes(), bytes) << "a stored flag is read without writing";
  }
}

TEST_F(ScalarSettingsTest, SettingsStandInTheOrderOfTheirFirstStore) {
  open();
  api().SaveSystemID("id-1");
  api().SaveKavixEnable(0);
  api().SaveSelectedProfile("movie");
  // The second store of system_id changes the value where it stands: the element keeps first place
  // with "id-2", ahead of settings stored before this call.
  api().SaveSystemID("id-2");
  EXPECT_EQ(fileBytes(),
            RuntimeFileBytes({"<Runtime>", "    <system_id value=\"id-2\"/>",
                              "    <kavix_enabled value=\"0\"/>",
                              "    <selected_profile value=\"movie\"/>", "</Runtime>"}));
}

TEST_F(ScalarSettingsTest, EmptyProfileIsStoredAndLoadsAsEmptyNotNull) {
  open();
  api().SaveSelectedProfile("");
  // A stored empty text must stay distinct from a missing one, for which the load gives null.
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "");
  EXPECT_EQ(fileBytes(),
            RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"\"/>", "</Runtime>"}));
}

TEST_F(ScalarSettingsTest, LoadingAMissingProfileGivesNullAndWritesNothing) {
  // Unlike the flag, a missing profile gets no default. The last row has the element one level too
  // deep: only a direct child of Runtime counts. With no declaration line or line ends here, a
  // rewrite would change the bytes.
  const std::vector<std::string> files = {
      "<Runtime/>",
      "<Runtime><selected_profile/></Runtime>",
      "<Runtime><selected_profile other=\"x\"/></Runtime>",
      "<Runtime><other><selected_profile value=\"nested\"/></other></Runtime>",
  };
  for (const std::string& bytes : files) {
    SCOPED_TRACE(bytes);
    openWith(bytes);
    EXPECT_EQ(api().LoadSelectedProfile(), nullptr);
    EXPECT_EQ(fileBytes(), bytes);
  }
}

TEST_F(ScalarSettingsTest, StoreReplacesValueAttributeAtTheEndOfTheList) {
  struct Case {
    const char* element;
    const char* stored;
    const char* loaded;
    const char* written;
  };
  // A store takes the old attribute out and appends the new one, so in the first row value moves
  // behind other. Names are matched by case: Value keeps its "z" in the last row.
  const Case cases[] = {
      {"<selected_profile value=\"old\" other=\"x\"/>", "new", "new",
       "    <selected_profile other=\"x\" value=\"new\"/>"},
      {"<selected_profile other=\"x\" value=\"old\"/>", "new", "new",
       "    <selected_profile other=\"x\" value=\"new\"/>"},
      // Two "value" attributes: both go, so the stored text answers.
      {"<selected_profile value=\"first\" value=\"second\"/>", "new", "new",
       "    <selected_profile value=\"new\"/>"},
      // Three, among other attributes: those stay in their order.
      {"<selected_profile a=\"1\" value=\"x\" b=\"2\" value=\"y\" Value=\"z\" value=\"w\"/>", "new",
       "new", "    <selected_profile a=\"1\" b=\"2\" Value=\"z\" value=\"new\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    openWith(RuntimeFileBytes({"<Runtime>", c.element, "</Runtime>"}));
    api().SaveSelectedProfile(c.stored);
    EXPECT_EQ(Text(api().LoadSelectedProfile()), c.loaded);
    EXPECT_EQ(fileBytes(), RuntimeFileBytes({"<Runtime>", c.written, "</Runtime>"}));
  }
}

// A file written by other means may hold a setting's "value" twice or more. A store removes
// every one of them from the setting's element, so that the load answers what was stored;
// a later element of the same name is never read and stays as it is.
TEST_F(ScalarSettingsTest, AStoreRemovesEveryValueThatWouldShadowIt) {
  struct Case {
    const char* element;
    std::function<void(const RuntimeApi&)> store;
    std::function<void(const RuntimeApi&)> expectLoaded;
    const char* written;
  };
  // The system_id row has an empty load check, so only the file bytes cover it.
  const std::vector<Case> cases = {
      {"kavix_enabled", [](const RuntimeApi& api) { api.SaveKavixEnable(0); },
       [](const RuntimeApi& api) { EXPECT_EQ(api.LoadKavixEnable(), 0); },
       "    <kavix_enabled other=\"x\" value=\"0\"/>"},
      {"selected_profile", [](const RuntimeApi& api) { api.SaveSelectedProfile("new"); },
       [](const RuntimeApi& api) { EXPECT_EQ(Text(api.LoadSelectedProfile()), "new"); },
       "    <selected_profile other=\"x\" value=\"new\"/>"},
      {"system_id", [](const RuntimeApi& api) { api.SaveSystemID("new"); },
       [](const RuntimeApi&) {}, "    <system_id other=\"x\" value=\"new\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const std::string name = c.element;
    // Already indented as a save writes it, so this line must come back byte for byte, both values
    // included.
    const std::string later = "    <" + name + " value=\"1\" value=\"2\"/>";
    openWith(RuntimeFileBytes({"<Runtime>",
                               "<" + name + " value=\"1\" other=\"x\" value=\"1\" value=\"1\"/>",
                               later, "</Runtime>"}));
    c.store(api());
    c.expectLoaded(api());
    EXPECT_EQ(fileBytes(), RuntimeFileBytes({"<Runtime>", c.written, later, "</Runtime>"}));
    reopen();
    // Asked again after reopening, so the answer must also hold for the saved file and not just
    // for the document that took the store.
    c.expectLoaded(api());
  }
}

TEST_F(ScalarSettingsTest, OnlyTheFirstElementOfASettingIsUsed) {
  openWith(RuntimeFileBytes(
      {"<Runtime>", "<system_id value=\"a\"/>", "<system_id value=\"b\"/>", "</Runtime>"}));
  api().SaveSystemID("c");
  // Only the first element goes from "a" to "c"; the second keeps "b" and gains just its
  // indentation.
  EXPECT_EQ(fileBytes(), RuntimeFileBytes({"<Runtime>", "    <system_id value=\"c\"/>",
                                           "    <system_id value=\"b\"/>", "</Runtime>"}));
}

}  // namespace
}  // namespace StoreTest
