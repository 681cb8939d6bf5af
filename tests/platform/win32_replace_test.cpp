// The Windows save's last steps: copyAccess gives the temporary the replaced file's owner,
// access list and attributes, and replace puts it in place with one rename, so that the name
// holds the old file or the new one at every moment, also while a reader holds it open.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <string>

#include "platform/file_system.h"
#include "test_folder.h"
#include "win32_access.h"

namespace {

using Platform::FileError;
using Platform::FileHandle;
using Platform::fileSystem;
using Platform::kInvalidFile;
using TestSupport::TestFolder;

std::wstring Wide(const std::string& path) {
  return TestSupport::fromUtf8(path).wstring();
}

// A new file at `path` holding `text`, made as a save makes its temporary.
FileHandle MadeLikeATemporary(const std::string& path, const std::string& text) {
  FileError error = FileError::kNone;
  const FileHandle file = fileSystem().createNew(path, error);
  if (file != kInvalidFile) fileSystem().write(file, text.data(), text.size(), error);
  return file;
}

std::string Content(const std::string& path) {
  FileError error = FileError::kNone;
  const FileHandle file = fileSystem().openToRead(path, error);
  if (file == kInvalidFile) return "<none>";
  char bytes[64] = {};
  const long long got = fileSystem().read(file, bytes, sizeof bytes);
  fileSystem().close(file);
  return std::string(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
}

TEST(Win32Replace, TheNewFileKeepsTheReplacedFilesAttributesAndAccessList) {
  TestFolder folder;
  folder.write("runtime.xml", "old");
  const std::string target = folder.file("runtime.xml");
  ASSERT_TRUE(TestSupport::LetEveryoneWrite(target));
  ASSERT_TRUE(
      SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  const Platform::FileInfo before = fileSystem().info(target, false);
  ASSERT_NE(before.mode & 0022u, 0u) << "the access list lets others write";

  const std::string temporary = folder.file("runtime.xml.1.tmp");
  const FileHandle file = MadeLikeATemporary(temporary, "new");
  ASSERT_NE(file, kInvalidFile);
  EXPECT_TRUE(fileSystem().copyAccess(target, before, file));
  ASSERT_TRUE(fileSystem().close(file));
  FileError error = FileError::kNone;
  ASSERT_TRUE(fileSystem().replace(temporary, target, error));

  EXPECT_EQ(Content(target), "new");
  const DWORD attributes = GetFileAttributesW(Wide(target).c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_SYSTEM, 0u);
  const Platform::FileInfo after = fileSystem().info(target, false);
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_EQ(after.mode & 0022u, before.mode & 0022u) << "the access list came along";
  EXPECT_EQ(GetFileAttributesW(Wide(temporary).c_str()), INVALID_FILE_ATTRIBUTES);
}

// A reader that holds the file open with full sharing, as the library's own reads do: the
// rename replaces the file under it (POSIX rename) or is refused (where the system has none,
// Wine among them), and the name holds a whole file either way.
TEST(Win32Replace, AReaderHoldingTheFileSeesTheOldFileOrTheNewOneNeverNone) {
  TestFolder folder;
  folder.write("runtime.xml", "old");
  const std::string target = folder.file("runtime.xml");
  FileError error = FileError::kNone;
  const FileHandle reader = fileSystem().openToRead(target, error);
  ASSERT_NE(reader, kInvalidFile);
  const std::string temporary = folder.file("runtime.xml.2.tmp");
  const FileHandle file = MadeLikeATemporary(temporary, "new");
  ASSERT_NE(file, kInvalidFile);
  ASSERT_TRUE(fileSystem().close(file));

  const bool replaced = fileSystem().replace(temporary, target, error);
  char bytes[8] = {};
  EXPECT_EQ(fileSystem().read(reader, bytes, sizeof bytes), 3);
  EXPECT_EQ(std::string(bytes), "old") << "the reader goes on reading the file it opened";
  fileSystem().close(reader);
  if (replaced) {
    EXPECT_EQ(Content(target), "new");
    EXPECT_EQ(GetFileAttributesW(Wide(temporary).c_str()), INVALID_FILE_ATTRIBUTES);
  } else {
    EXPECT_EQ(error, FileError::kBusy);
    EXPECT_EQ(Content(target), "old");
    EXPECT_EQ(Content(temporary), "new");
  }
  std::cout << "[replace under a reader] " << (replaced ? "replaced (POSIX rename)" : "refused")
            << "\n";
}

// A handle without delete sharing (fopen's) refuses the rename on every system: the save
// then writes in place.
TEST(Win32Replace, AHandleWithoutDeleteSharingRefusesTheRename) {
  TestFolder folder;
  folder.write("runtime.xml", "old");
  const std::string target = folder.file("runtime.xml");
  const HANDLE held =
      CreateFileW(Wide(target).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string temporary = folder.file("runtime.xml.3.tmp");
  const FileHandle file = MadeLikeATemporary(temporary, "new");
  ASSERT_NE(file, kInvalidFile);
  ASSERT_TRUE(fileSystem().close(file));
  FileError error = FileError::kNone;
  EXPECT_FALSE(fileSystem().replace(temporary, target, error));
  EXPECT_EQ(error, FileError::kBusy);
  CloseHandle(held);
  EXPECT_EQ(Content(target), "old");
  EXPECT_EQ(Content(temporary), "new");
}

}  // namespace
