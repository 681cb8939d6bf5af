// The protocol on Windows: UTF-8 paths reach the file of the same UTF-16 name, a path in the
// narrow code page is saved and read back by the same name, a reader that holds the file
// without delete sharing gets the file written in place after a complete temporary, long
// names and long paths still get an atomic save, and a reparse point at a made name is
// replaced, never written through.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>

#include "faulty_file_system.h"
#include "platform/file_system.h"
#include "read_failure.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "test_folder.h"

namespace {

using Platform::fileSystem;
using Platform::kInvalidFile;
using TestSupport::readFile;
using TestSupport::TestFolder;
using TestSupport::writeFile;

const std::string kDocument = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime/>\r\n";

bool replaceFileContents(const std::string& path, const std::string& bytes) {
  return Store::SaveFile(path, bytes).saved();
}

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
    ASSERT_TRUE(replaceFileContents(path, kDocument)) << c.utf8;
    EXPECT_EQ(StoreTest::ReadFailureOf(path), Store::ReadFailure::kNone) << c.utf8;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{c.utf8});
  }
}

// A host that passes a path in its ANSI code page: every save and every open reach the file
// of that name in the code page, so the settings come back.
TEST(ProtocolWin32, APathInTheAnsiCodePageIsSavedAndReadBackByTheSameName) {
  TestFolder folder;
  const std::string path = folder.file("Jos") + "\xE9.xml";  // a lone byte: not UTF-8
  std::cout << "code page: ANSI " << GetACP() << ", OEM " << GetOEMCP()
            << (AreFileApisANSI() ? ", file functions ANSI\n" : ", file functions OEM\n");
  ASSERT_TRUE(replaceFileContents(path, kDocument));
  ASSERT_TRUE(replaceFileContents(path, kDocument));
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(folder.entries().size(), 1u);  // the file itself, no temporary
  EXPECT_EQ(StoreTest::ReadFailureOf(path), Store::ReadFailure::kNone);

  // A dead process's leftover of that name is recognized and removed by the open.
  const std::string leftover =
      path.substr(0, path.size() - std::string("Jos\xE9.xml").size()) +
      TestSupport::TemporaryNameOf("Jos\xE9.xml", TestSupport::kDeadProcessId);
  const HANDLE made = CreateFileA(leftover.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
  Store::OpenRuntimeFile(path.c_str());
  EXPECT_EQ(GetFileAttributesA(leftover.c_str()), INVALID_FILE_ATTRIBUTES);
  Store::SaveSelectedProfile("kept");
  Store::CloseRuntimeFile();
  Store::OpenRuntimeFile(path.c_str());
  EXPECT_STREQ(Store::LoadSelectedProfile(), "kept");
  Store::CloseRuntimeFile();
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// A reader that holds the file as fopen does (no delete sharing) refuses the replace: the
// file is written in place, and only after the complete new content stands beside it.
TEST(ProtocolWin32, AReaderWithoutDeleteSharingGetsAnInPlaceWriteAfterACompleteTemporary) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), "old bytes\r\n"));
  const HANDLE reader =
      CreateFileW(wide(TestSupport::fromUtf8(file)).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);

  // Notes whether a complete temporary stood beside the file when it was opened in place.
  class Watching : public Platform::FileSystem {
   public:
    explicit Watching(const TestFolder& folder) : folder_(folder) {}
    Platform::FileHandle openForWriting(const std::string& path, bool create,
                                        Platform::FileError& error) override {
      for (const std::string& name : folder_.entries()) {
        if (name != "settings.xml" && folder_.read(name) == "new bytes\r\n") completeBeside = true;
      }
      return FileSystem::openForWriting(path, create, error);
    }
    bool completeBeside = false;

   private:
    const TestFolder& folder_;
  } watching(folder);
  bool saved = false;
  {
    TestSupport::InstalledFileSystem installed(watching);
    saved = replaceFileContents(file, "new bytes\r\n");
  }
  CloseHandle(reader);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(watching.completeBeside);
  EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), "new bytes\r\n");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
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

// A path past MAX_PATH, and a name whose temporary would pass the name limit: the save still
// replaces the file in one step and leaves nothing else.
TEST(ProtocolWin32, ALongPathAndALongNameStillGetAnAtomicSave) {
  TestFolder folder;
  std::string deep = folder.file("");
  for (int i = 0; i < 6; ++i) {
    deep += std::string(40, 'd') + "\\";
    std::wstring wideDeep = L"\\\\?\\" + TestSupport::fromUtf8(deep).wstring();
    for (wchar_t& c : wideDeep) c = c == L'/' ? L'\\' : c;
    ASSERT_TRUE(CreateDirectoryW(wideDeep.c_str(), nullptr)) << GetLastError();
  }
  const std::string name = std::string(240, 'n') + ".xml";
  const std::string path = deep + name;
  ASSERT_GT(path.size(), static_cast<std::size_t>(MAX_PATH));
  TestSupport::CountingFileSystem counting;
  {
    TestSupport::InstalledFileSystem installed(counting);
    ASSERT_TRUE(replaceFileContents(path, "first"));
    ASSERT_TRUE(replaceFileContents(path, kDocument));
  }
  EXPECT_EQ(counting.replaces, 2);
  EXPECT_EQ(counting.inPlace, 0);
  EXPECT_EQ(StoreTest::ReadFailureOf(path), Store::ReadFailure::kNone);
  EXPECT_EQ(fileSystem().listFolder(deep, name), std::vector<std::string>{name});
  EXPECT_TRUE(fileSystem().remove(path));
}

// A symbolic link (a reparse point) planted at the .bad name is replaced by the copy, never
// written through to the file it names.
TEST(ProtocolWin32, AReparsePointAtTheBadNameIsReplacedNeverWrittenThrough) {
  TestFolder folder;
  folder.write("victim.txt", "victim's bytes");
  folder.write("runtime.xml", "<Runtime><unclosed");
  const std::wstring link = wide(TestSupport::fromUtf8(folder.file("runtime.xml.bad")));
  const std::wstring victim = wide(TestSupport::fromUtf8(folder.file("victim.txt")));
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  if (!CreateSymbolicLinkW(link.c_str(), victim.c_str(), kUnprivileged) &&
      !CreateSymbolicLinkW(link.c_str(), victim.c_str(), 0)) {
    GTEST_SKIP() << "no symbolic link can be made here (error " << GetLastError() << ")";
  }
  ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
  Store::CloseRuntimeFile();
  EXPECT_EQ(folder.read("victim.txt"), "victim's bytes");
  EXPECT_EQ(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(folder.read("runtime.xml.bad"), "<Runtime><unclosed");
}

}  // namespace
