// Named values per profile type.
#include <string>
#include <vector>

#include "host_fixture.h"

namespace StoreTest {
namespace {

using ProfileInfoTest = HostTest;

// The arguments are the profile type, the element name, the attribute name and the value. The
// first save has to make the profile and the element inside it, and the full file is compared,
// layout included.
TEST_F(ProfileInfoTest, FirstSaveCreatesProfileAndInfoElement) {
  open();
  api().SaveProfileInfo("speaker", "bass", "level", "4");
  EXPECT_EQ(fileBytes(),
            RuntimeFileBytes({"<Runtime>", "    <profile type=\"speaker\">",
                              "        <bass level=\"4\"/>", "    </profile>", "</Runtime>"}));
  EXPECT_EQ(Text(api().LoadProfileInfo("speaker", "bass", "level")), "4");
}

// A save does not merge attributes: it removes the profile's elements of that name and appends one
// holding just the new attribute. Here bass goes from level 1 to level 2, then the gain save drops
// level altogether and puts bass after treble.
TEST_F(ProfileInfoTest, SavesReplaceWholeInfoElementsAndMoveThemLast) {
  open();
  api().SaveProfileInfo("t", "bass", "level", "1");
  api().SaveProfileInfo("t", "bass", "level", "2");
  api().SaveProfileInfo("t", "treble", "level", "3");
  api().SaveProfileInfo("t", "bass", "gain", "4");
  EXPECT_EQ(
      fileBytes(),
      RuntimeFileBytes({"<Runtime>", "    <profile type=\"t\">", "        <treble level=\"3\"/>",
                        "        <bass gain=\"4\"/>", "    </profile>", "</Runtime>"}));
  EXPECT_EQ(api().LoadProfileInfo("t", "bass", "level"), nullptr);
  EXPECT_EQ(Text(api().LoadProfileInfo("t", "bass", "gain")), "4");
  EXPECT_EQ(Text(api().LoadProfileInfo("t", "treble", "level")), "3");
}

TEST_F(ProfileInfoTest, TypesAreComparedByteForByte) {
  open();
  api().SaveProfileInfo("Music", "e", "a", "upper");
  api().SaveProfileInfo("music", "e", "a", "lower");
  // An empty type is a type of its own and gets a profile with an empty type attribute, added
  // after the earlier ones.
  api().SaveProfileInfo("", "e", "a", "empty");
  EXPECT_EQ(Text(api().LoadProfileInfo("Music", "e", "a")), "upper");
  EXPECT_EQ(Text(api().LoadProfileInfo("music", "e", "a")), "lower");
  EXPECT_EQ(Text(api().LoadProfileInfo("", "e", "a")), "empty");
  // No profile has this spelling, so neither Music nor music may answer for it.
  EXPECT_EQ(api().LoadProfileInfo("MUSIC", "e", "a"), nullptr);
  EXPECT_EQ(
      fileBytes(),
      RuntimeFileBytes({"<Runtime>", "    <profile type=\"Music\">", "        <e a=\"upper\"/>",
                        "    </profile>", "    <profile type=\"music\">",
                        "        <e a=\"lower\"/>", "    </profile>", "    <profile type=\"\">",
                        "        <e a=\"empty\"/>", "    </profile>", "</Runtime>"}));
}

TEST_F(ProfileInfoTest, LoadsOfAbsentKeysGiveNullAndWriteNothing) {
  const std::string bytes = "<Runtime><profile type=\"t\"><e a=\"v\"/></profile></Runtime>";
  openWith(bytes);
  struct Case {
    const char* type;
    const char* element;
    const char* attribute;
  };
  // The first three cases miss at one level each: type, element, attribute. The other three pass
  // null for one argument at a time, which must give null as well.
  const Case cases[] = {
      {"other", "e", "a"}, {"t", "other", "a"}, {"t", "e", "other"},
      {nullptr, "e", "a"}, {"t", nullptr, "a"}, {"t", "e", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(api().LoadProfileInfo(c.type, c.element, c.attribute), nullptr);
  }
  // The stored key still loads, which shows that the nulls above came from the keys and not from a
  // file that failed to open.
  EXPECT_EQ(Text(api().LoadProfileInfo("t", "e", "a")), "v");
  EXPECT_EQ(fileBytes(), bytes);
}

TEST_F(ProfileInfoTest, FilesWrittenElsewhereAreUsedAsTheRulesSay) {
  struct Case {
    const char* name;
    // The pieces are joined without separators, and a piece need not be a profile: one case puts
    // an e element directly under the root.
    std::vector<std::string> profiles;  // the root's children, as read
    const char* load;                   // what LoadProfileInfo("t", "e", "a") gives before
    std::vector<std::string> after;     // the root's children after a save of "new"
    const char* loadAfter;
  };
  // A load passes over profiles of the type that lack the element and stops at the first element
  // found, whether or not it has the attribute. In the second case the first profile holds only x,
  // so the load gives 2 from the second; the save then adds e to the first profile, and new
  // answers although 2 is still stored. In the fourth case the first e has only b, so the load
  // gives null despite the later 2, 4 and 5.
  const std::vector<Case> cases = {
      {"a profile without a type is passed over",
       {"<profile><e a=\"untyped\"/></profile>"},
       nullptr,
       {"    <profile>", "        <e a=\"untyped\"/>", "    </profile>", "    <profile type=\"t\">",
        "        <e a=\"new\"/>", "    </profile>"},
       "new"},
      {"of two profiles of a type, saves use the first, loads the first holding the name",
       {"<profile type=\"t\"><x a=\"1\"/></profile>", "<profile type=\"t\"><e a=\"2\"/></profile>"},
       "2",
       {"    <profile type=\"t\">", "        <x a=\"1\"/>", "        <e a=\"new\"/>",
        "    </profile>", "    <profile type=\"t\">", "        <e a=\"2\"/>", "    </profile>"},
       "new"},
      {"of two info elements of a name, both are replaced, so the stored value answers",
       {"<profile type=\"t\"><e a=\"1\"/><e a=\"2\"/></profile>"},
       "1",
       {"    <profile type=\"t\">", "        <e a=\"new\"/>", "    </profile>"},
       "new"},
      {"every info element of the name goes from the first profile, and nothing else",
       {"<profile type=\"t\"><e b=\"1\"/><f a=\"f\"/><e a=\"2\"><deep/></e><E a=\"3\"/>"
        "<e a=\"4\"/></profile>",
        "<profile type=\"u\"><e a=\"u\"/></profile>", "<profile type=\"t\"><e a=\"5\"/></profile>",
        "<e a=\"root\"/>"},
       nullptr,
       {"    <profile type=\"t\">", "        <f a=\"f\"/>", "        <E a=\"3\"/>",
        "        <e a=\"new\"/>", "    </profile>", "    <profile type=\"u\">",
        "        <e a=\"u\"/>", "    </profile>", "    <profile type=\"t\">",
        "        <e a=\"5\"/>", "    </profile>", "    <e a=\"root\"/>"},
       "new"},
      {"other attributes and children of a profile stay",
       {"<profile id=\"9\" type=\"t\"><e a=\"1\" b=\"2\"><deep/></e><f/></profile>"},
       "1",
       {"    <profile id=\"9\" type=\"t\">", "        <f/>", "        <e a=\"new\"/>",
        "    </profile>"},
       "new"},
  };
  // A save touches only the first profile of the type. There it removes each element of the exact
  // name with its other attributes and children, so b and deep go in the last case, while f and
  // the profile's id stay.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "<Runtime>";
    for (const std::string& profile : c.profiles) bytes += profile;
    openWith(bytes + "</Runtime>");
    // This load comes before the save because it checks how the file is read as it was written,
    // duplicates included.
    EXPECT_EQ(Text(api().LoadProfileInfo("t", "e", "a")), Text(c.load));
    api().SaveProfileInfo("t", "e", "a", "new");
    // The value just saved must answer even where older values of the same key remain in later
    // profiles.
    EXPECT_EQ(Text(api().LoadProfileInfo("t", "e", "a")), Text(c.loadAfter));
    std::string expected = RuntimeFileBytes({"<Runtime>"});
    // The listed lines carry their own indentation, and the CRLF is added here, so the table shows
    // the file as it is laid out.
    for (const std::string& line : c.after) expected += line + "\r\n";
    EXPECT_EQ(fileBytes(), expected + "</Runtime>\r\n");
  }
}

}  // namespace
}  // namespace StoreTest
