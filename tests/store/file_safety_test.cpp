// How saving treats the runtime file on disk: nothing left behind, a file that may not be
// written left untouched, and one file per path whatever characters the path holds.
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "write_denial.h"

namespace StoreTest {
namespace {

using FileSafetyTest = HostTest;

TEST_F(FileSafetyTest, SavingLeavesNoOtherFileInTheFolder) {
  open();
  for (int round = 0; round < 5; ++round) {
    api().SaveKavixEnable(round % 2);
    api().SaveSelectedProfile("p");
    api().SaveProfileInfo("t", "e", "a", "v");
    api().SaveSelectedPeripheral("{A}", "a.tun");
    EXPECT_EQ(folder().entries(), std::vector<std::string>{kFileName});
  }
}

TEST_F(FileSafetyTest, AFileThatMayNotBeWrittenStaysByteForByte) {
  const std::string bytes = "<Runtime>\n<selected_profile value=\"old\"/>\n</Runtime>\n";
  folder().write(kFileName, bytes);
  const DenialResult result = RunWithWriteDenied(folder(), kFileName, [this] {
    open();
    if (Text(api().LoadSelectedProfile()) != "old") return false;
    api().SaveSelectedProfile("new");
    api().SaveSystemID("id");
    api().SaveProfileInfo("t", "e", "a", "v");
    // The stores changed the document in memory all the same.
    return Text(api().LoadSelectedProfile()) == "new" &&
           Text(api().LoadProfileInfo("t", "e", "a")) == "v";
  });
  EXPECT_EQ(result, DenialResult::kActionSucceeded);
  EXPECT_EQ(fileBytes(), bytes);
  EXPECT_EQ(folder().entries(), std::vector<std::string>{kFileName});
}

TEST_F(FileSafetyTest, ANonAsciiPathNamesOneFileForReadingAndWriting) {
  const std::string name = "r\xC3\xA9glages \xE8\xA8\xAD\xE5\xAE\x9A \xF0\x9F\x8E\xB5.xml";
  open(name);
  api().SaveSelectedProfile("kept");
  EXPECT_EQ(folder().entries(), std::vector<std::string>{name});
  EXPECT_EQ(
      fileBytes(name),
      RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"kept\"/>", "</Runtime>"}));

  reloadLibrary();
  open(name);
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "kept");
  api().SaveSystemID("id");
  EXPECT_EQ(folder().entries(), std::vector<std::string>{name});
}

}  // namespace
}  // namespace StoreTest
