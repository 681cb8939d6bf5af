// The Windows primitives: a name in the narrow code page reaches the same file through every
// operation, long paths need no prefix, and a folder is no file to read.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/file_system.h"
#include "test_folder.h"

namespace {

using Platform::FileError;
using Platform::fileSystem;
using Platform::FileType;
using Platform::kInvalidFile;
using TestSupport::TestFolder;

TEST(Win32FileSystem, ANameInTheNarrowCodePageReachesTheSameFileThroughEveryOperation) {
  TestFolder folder;
  // In UTF-8, E9 opens a three-byte sequence, but a full stop follows, so the path can only be
  // read in the narrow code page.
  const std::string path = folder.file("ansi") + "\xE9.xml";  // a lone byte, not UTF-8
  FileError error = FileError::kNone;
  const Platform::FileHandle created = fileSystem().createNew(path, error);
  ASSERT_NE(created, kInvalidFile);
  EXPECT_TRUE(fileSystem().write(created, "abc", 3, error));
  EXPECT_TRUE(fileSystem().close(created));
  // Asks Windows itself, through its narrow-character call, whether the file has the name these
  // bytes stand for in the code page.
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(fileSystem().info(path, false).type, FileType::kRegular);
  const Platform::FileHandle read = fileSystem().openToRead(path, error);
  ASSERT_NE(read, kInvalidFile);
  char bytes[8] = {};
  EXPECT_EQ(fileSystem().read(read, bytes, sizeof bytes), 3);
  EXPECT_TRUE(fileSystem().close(read));
  // The listing names it in the form asked for: the code page, or UTF-8.
  const std::vector<std::string> narrow = fileSystem().listFolder(folder.file(""), path);
  // The second argument selects the form of the names: `path` is not valid UTF-8 and brings the
  // code page's bytes, while "x" is valid and brings UTF-8. The same letter, U+00E9, is thus E9 in
  // one list and C3 A9 in the other.
  const std::vector<std::string> utf8 = fileSystem().listFolder(folder.file(""), "x");
  EXPECT_EQ(narrow, std::vector<std::string>{"ansi\xE9.xml"});
  EXPECT_EQ(utf8, std::vector<std::string>{"ansi\xC3\xA9.xml"});
  EXPECT_EQ(fileSystem().absolutePath(path), path);
  EXPECT_TRUE(fileSystem().remove(path));
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Win32FileSystem, APathPastMaxPathNeedsNoPrefix) {
  TestFolder folder;
  std::string path = folder.file("");
  // Six folders of 40 letters and a backslash add 246 characters, and "file.xml" adds 8 more.
  // Together with the temporary folder's own path this passes MAX_PATH, which is 260; the
  // assertion below confirms it.
  for (int i = 0; i < 6; ++i) path += std::string(40, 'd') + "\\";
  // Only this setup step uses the prefix, to get the standard library past the length limit. It
  // also turns off the conversion of forward slashes, hence the backslashes above.
  std::filesystem::create_directories(L"\\\\?\\" + TestSupport::fromUtf8(path).wstring());
  path += "file.xml";
  ASSERT_GT(path.size(), static_cast<std::size_t>(MAX_PATH));
  FileError error = FileError::kNone;
  const Platform::FileHandle created = fileSystem().createNew(path, error);
  ASSERT_NE(created, kInvalidFile);
  EXPECT_TRUE(fileSystem().close(created));
  EXPECT_EQ(fileSystem().info(path, true).type, FileType::kRegular);
  EXPECT_TRUE(fileSystem().remove(path));
}

TEST(Win32FileSystem, AFolderIsNoFileToReadOrWrite) {
  TestFolder folder;
  FileError error = FileError::kNone;
  // The empty name makes this the path of the folder itself.
  EXPECT_EQ(fileSystem().openToRead(folder.file(""), error), kInvalidFile);
  EXPECT_EQ(error, FileError::kNotRegularFile);
  // Permission to create must not change the answer for a folder that already exists.
  EXPECT_EQ(fileSystem().openForWriting(folder.file(""), true, error), kInvalidFile);
  EXPECT_EQ(error, FileError::kNotRegularFile);
}

}  // namespace
