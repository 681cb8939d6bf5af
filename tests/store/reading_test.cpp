// Runtime files written by other means: what is accepted as it is, and what is set aside as
// a ".bad" copy before a fresh document replaces it.
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace StoreTest {
namespace {

using ReadingTest = HostTest;

// Opens runtime files whose bytes were written by hand and checks what the store makes of them,
// first on the open and then on the next save. An accepted file is left untouched by the open and
// is rewritten whole, in the store's own layout, by the first store. A file that cannot be read is
// copied byte for byte to the name below and replaced by a fresh document. Where that copy cannot
// be made, the original stays until a store replaces it.
const char* const kBadName = "runtime.xml.bad";

TEST_F(ReadingTest, AcceptedFilesKeepWhatTheStoreDoesNotKnow) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> afterStore;  // lines after SaveSystemID("id")
  };
  const std::vector<Case> cases = {
      {"unknown elements, attributes and text stay in place",
       "<Runtime version=\"2\"><future a=\"b\">words<deeper/></future><x:y/></Runtime>",
       {"<Runtime version=\"2\">", "    <future a=\"b\">words", "        <deeper/>",
        "    </future>", "    <y/>", "    <system_id value=\"id\"/>", "</Runtime>"}},
      {"a prefixed root is accepted and written back without its prefix",
       "<x:Runtime><a/></x:Runtime>",
       {"<Runtime>", "    <a/>", "    <system_id value=\"id\"/>", "</Runtime>"}},
      {"a byte-order mark, blank lines and a comment before the root are passed over",
       "\xEF\xBB\xBF\r\n\r\n<!-- note --><Runtime></Runtime>",
       {"<Runtime>", "    <system_id value=\"id\"/>", "</Runtime>"}},
      {"text after the root is lost with the next store",
       "<Runtime/>trailing <junk",
       {"<Runtime>", "    <system_id value=\"id\"/>", "</Runtime>"}},
      {"apostrophes and spacing around '=' are read",
       "<Runtime><system_id value = 'old' extra='1'/></Runtime>",
       {"<Runtime>", "    <system_id extra=\"1\" value=\"id\"/>", "</Runtime>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openWith(c.bytes);
    EXPECT_EQ(fileBytes(), c.bytes) << "opening writes nothing";
    // The new value goes behind the attributes that stay, so value = 'old' extra='1' comes back as
    // extra="1" value="id".
    api().SaveSystemID("id");
    // With no lines given, this is what a saved file holds before its root element.
    std::string expected = RuntimeFileBytes({});
    for (const std::string& line : c.afterStore) expected += line + "\r\n";
    EXPECT_EQ(fileBytes(), expected);
    EXPECT_FALSE(std::filesystem::exists(fromUtf8(folder().file(kBadName))));
  }
}

TEST_F(ReadingTest, UnreadableFilesAreKeptAsBadCopiesAndReplaced) {
  // The root's name must match whole and in its case, so runtime, RuntimeX and Run all fail, and a
  // Runtime inside Settings does not count. The other entries hold no element or broken markup.
  const std::vector<std::string> files = {
      "",
      "no markup at all",
      "<runtime/>",
      "<RUNTIME/>",
      "<RuntimeX/>",
      "<Run/>",
      "<Settings><Runtime/></Settings>",
      "<Runtime><child>",
      "<Runtime><a></b></Runtime>",
      "<Runtime/ >",
      "<1Runtime/>",
      "\r\n<Runtime><kavix_enabled value=\"1\"/>\r\n<!-- cut off here",
  };
  for (const std::string& bytes : files) {
    SCOPED_TRACE(bytes);
    openWith(bytes);
    EXPECT_EQ(fileBytes(), FreshRuntimeFileBytes());
    EXPECT_EQ(fileBytes(kBadName), bytes);
    EXPECT_EQ(Text(api().LoadSelectedProfile()), std::nullopt);
    // The list is exact, so a temporary file left behind would fail here too.
    EXPECT_EQ(folder().entries(), (std::vector<std::string>{kFileName, kBadName}));
  }
}

TEST_F(ReadingTest, AMissingFileMakesNoBadCopy) {
  open();
  EXPECT_EQ(folder().entries(), std::vector<std::string>{kFileName});
}

TEST_F(ReadingTest, WhenNoBadCopyCanBeMadeTheFileStaysUntilTheFirstStore) {
  // A folder in the place of the copy: it cannot be written.
  std::filesystem::create_directory(fromUtf8(folder().file(kBadName)));
  const std::string bytes = "<Broken";
  openWith(bytes);
  EXPECT_EQ(fileBytes(), bytes);
  EXPECT_EQ(Text(api().LoadSelectedProfile()), std::nullopt);
  api().SaveSelectedProfile("p");
  // The store replaces the unreadable bytes although no copy of them exists.
  EXPECT_EQ(fileBytes(),
            RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"p\"/>", "</Runtime>"}));
}

}  // namespace
}  // namespace StoreTest
