// How saving treats the runtime file on disk: nothing left behind, a file that may not be
// written left untouched, and one file per path whatever characters the path holds. Checked
// through the exported functions as a host meets them, and on Windows also at the store's
// protocol in this process (UTF-8 paths reach the file of the same UTF-16 name; a file held
// open against writers or marked read-only stays as it was).
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "write_denial.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/file_system.h"
#include "protocol_fixture.h"
#include "read_failure.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "test_folder.h"
#endif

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

#ifdef _WIN32
// One level down: the store's protocol on Windows, in this process.
namespace {

using Platform::fileSystem;
using Platform::kInvalidFile;
using TestSupport::readFile;
using TestSupport::TestFolder;
using TestSupport::writeFile;

using StoreTest::replaceFileContents;

std::wstring wide(const std::filesystem::path& path) {
  return path.wstring();
}

TEST(ProtocolWin32, NonAsciiNamesReachTheSameFileForReadingAndWriting) {
  struct Case {
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {"caf\xC3\xA9.xml", L"caf\u00E9.xml"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.xml", L"\u65E5\u672C.xml"},
      {"\xF0\x9F\x98\x80.xml", L"\U0001F600.xml"},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    const std::string path = folder.file(c.utf8);
    const std::wstring widePath = wide(folder.path()) + L"\\" + c.utf16;
    ASSERT_TRUE(replaceFileContents(path, "first")) << c.utf8;
    EXPECT_NE(GetFileAttributesW(widePath.c_str()), INVALID_FILE_ATTRIBUTES) << c.utf8;
    ASSERT_TRUE(replaceFileContents(path, StoreTest::kEmptyRuntimeFile)) << c.utf8;
    EXPECT_EQ(StoreTest::ReadFailureOf(path), Store::ReadFailure::kNone) << c.utf8;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{c.utf8});
  }
}

TEST(ProtocolWin32, AFileHeldOpenAgainstWritersStaysUnchanged) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  const std::string oldBytes = "old bytes\r\n";
  ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), oldBytes));
  const HANDLE reader = CreateFileW(wide(TestSupport::fromUtf8(file)).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const bool saved = replaceFileContents(file, "new bytes\r\n");
  CloseHandle(reader);
  EXPECT_FALSE(saved);
  EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), oldBytes);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
}

TEST(ProtocolWin32, AReadOnlyFileStaysUnchanged) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), "old"));
  const std::wstring name = wide(TestSupport::fromUtf8(file));
  ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(fileSystem().mayWrite(file));
  EXPECT_FALSE(replaceFileContents(file, "new"));
  EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), "old");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
  ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(fileSystem().mayWrite(file));
}

}  // namespace
#endif
