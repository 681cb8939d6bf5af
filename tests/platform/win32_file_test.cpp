// What a save does on Windows: UTF-8 paths reach the file of the same UTF-16 name, a file
// held open against writers stays unchanged, and only openTruncated takes non-UTF-8 paths.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>

#include "file_helpers.h"
#include "platform/durable_write.h"
#include "platform/file_system.h"

namespace {

using Platform::fileSystem;
using Platform::kInvalidFile;
using Platform::replaceFileContents;
using PlatformTest::readBytes;
using PlatformTest::TestFolder;
using PlatformTest::writeBytes;

std::wstring wide(const std::filesystem::path& path) {
  return path.wstring();
}

TEST(Win32Save, NonAsciiNamesReachTheSameFileForReadingAndWriting) {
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
    ASSERT_TRUE(replaceFileContents(path, "second")) << c.utf8;

    const int descriptor = fileSystem().openForReading(path);
    ASSERT_GE(descriptor, 0) << c.utf8;
    EXPECT_EQ(PlatformTest::readAndClose(descriptor), "second") << c.utf8;

    const Platform::FileHandle inPlace = fileSystem().openTruncated(path);
    ASSERT_NE(inPlace, kInvalidFile) << c.utf8;
    EXPECT_TRUE(fileSystem().write(inPlace, "third", 5));
    EXPECT_TRUE(fileSystem().close(inPlace));
    EXPECT_EQ(readBytes(path), "third") << c.utf8;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{c.utf8});
  }
}

// Such a path fails every wide operation, so a save can only write it in place.
TEST(Win32Save, OnlyOpenTruncatedTakesANameThatIsNotUtf8) {
  TestFolder folder;
  const std::string path = folder.file("ansi") + "\xE9.xml";  // a lone byte, not UTF-8
  EXPECT_EQ(fileSystem().createNew(path), kInvalidFile);
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);

  const Platform::FileHandle file = fileSystem().openTruncated(path);
  ASSERT_NE(file, kInvalidFile);
  EXPECT_TRUE(fileSystem().write(file, "in place", 8));
  EXPECT_TRUE(fileSystem().close(file));
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(fileSystem().openForReading(path), -1);
  EXPECT_FALSE(fileSystem().exists(path));
  EXPECT_FALSE(fileSystem().remove(path));

  EXPECT_TRUE(replaceFileContents(path, "saved"));
  EXPECT_EQ(folder.entries().size(), 1u);  // the narrow file itself, no temporary file
  const HANDLE narrow = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(narrow, INVALID_HANDLE_VALUE);
  char buffer[16] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(narrow, buffer, sizeof buffer, &got, nullptr));
  CloseHandle(narrow);
  EXPECT_EQ(std::string(buffer, got), "saved");
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(Win32Save, FileHeldOpenAgainstWritersStaysUnchanged) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  const std::string oldBytes = "old bytes\r\n";
  writeBytes(file, oldBytes);
  const std::wstring name = wide(PlatformTest::fromUtf8(file));
  const HANDLE reader = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const bool saved = replaceFileContents(file, "new bytes\r\n");
  CloseHandle(reader);
  EXPECT_FALSE(saved);
  EXPECT_EQ(readBytes(file), oldBytes);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
}

TEST(Win32Save, ReadOnlyFileStaysUnchanged) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  writeBytes(file, "old");
  const std::wstring name = wide(PlatformTest::fromUtf8(file));
  ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(fileSystem().isWritable(file));
  EXPECT_TRUE(fileSystem().exists(file));
  EXPECT_FALSE(replaceFileContents(file, "new"));
  EXPECT_EQ(readBytes(file), "old");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
  ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(fileSystem().isWritable(file));
}

}  // namespace
