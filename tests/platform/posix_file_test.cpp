// The POSIX primitives: a path's bytes are its name, nothing but a regular file is opened
// (and a FIFO never waited for), and info tells a link from what it leads to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_system.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;
using Platform::FileError;
using Platform::fileSystem;
using Platform::FileType;
using Platform::kInvalidFile;
using TestSupport::TestFolder;

TEST(PosixFileSystem, APathThatIsNotUtf8NamesTheFileOfItsBytes) {
  TestFolder folder;
  // The 0xFF byte, which no UTF-8 text contains, is appended to the finished string so that it
  // does not pass through `fromUtf8`, which expects UTF-8.
  const std::string invalid = folder.file("bad") + "\xFF.xml";
  FileError error = FileError::kNone;
  const Platform::FileHandle created = fileSystem().createNew(invalid, error);
  ASSERT_NE(created, kInvalidFile);
  EXPECT_TRUE(fileSystem().write(created, "abc", 3, error));
  EXPECT_TRUE(fileSystem().close(created));
  EXPECT_EQ(fileSystem().info(invalid, false).type, FileType::kRegular);
  const Platform::FileHandle read = fileSystem().openToRead(invalid, error);
  ASSERT_NE(read, kInvalidFile);
  char bytes[8] = {};
  // The buffer has room for eight bytes, so a result of 3 proves that the read reports what the
  // file held, not what was asked for.
  EXPECT_EQ(fileSystem().read(read, bytes, sizeof bytes), 3);
  EXPECT_TRUE(fileSystem().close(read));
  // The XML library's streams keep to UTF-8 paths, as on Windows.
  EXPECT_EQ(fileSystem().openDescriptorToRead(invalid), -1);
}

TEST(PosixFileSystem, NothingButARegularFileIsOpenedAndAFifoIsNeverWaitedFor) {
  TestFolder folder;
  const std::string fifo = folder.file("fifo");
  // No process opens the other end of this FIFO. A plain blocking open for reading would wait for
  // a writer, so a regression here can show up as a hanging test instead of a failed expectation.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(TestSupport::fromUtf8(folder.file("sub")));
  // The target is relative and is resolved from the link's own folder, so `link` leads to the FIFO
  // above. Neither the link nor what it leads to is a regular file.
  fs::create_symlink("fifo", TestSupport::fromUtf8(folder.file("link")));
  for (const char* name : {"fifo", "sub", "link"}) {
    FileError error = FileError::kNone;
    EXPECT_EQ(fileSystem().openToRead(folder.file(name), error), kInvalidFile) << name;
    EXPECT_EQ(error, FileError::kNotRegularFile) << name;
    // All three names exist already, so permission to create must make no difference: the open is
    // still refused with the same error.
    for (bool create : {false, true}) {
      EXPECT_EQ(fileSystem().openForWriting(folder.file(name), create, error), kInvalidFile)
          << name;
      EXPECT_EQ(error, FileError::kNotRegularFile) << name;
    }
  }
}

TEST(PosixFileSystem, InfoTellsALinkFromWhatItLeadsTo) {
  TestFolder folder;
  folder.write("target", "12345");
  // The mode is set explicitly because the one a new file gets depends on the umask of whoever
  // runs the tests.
  ASSERT_EQ(::chmod(folder.file("target").c_str(), 0640), 0);
  fs::create_symlink("target", TestSupport::fromUtf8(folder.file("link")));
  const Platform::FileInfo link = fileSystem().info(folder.file("link"), false);
  const Platform::FileInfo target = fileSystem().info(folder.file("link"), true);
  EXPECT_EQ(link.type, FileType::kLink);
  EXPECT_EQ(link.owner, ::geteuid());
  EXPECT_EQ(target.type, FileType::kRegular);
  // These are the five bytes of "12345". The link's own size would be 6, the length of the name
  // "target" stored in it, so the number also shows which of the two was measured.
  EXPECT_EQ(target.size, 5u);
  EXPECT_EQ(target.mode, 0640u);
  EXPECT_EQ(fileSystem().readLink(folder.file("link")), "target");
  // A regular file has no link text, and the answer is an empty string.
  EXPECT_EQ(fileSystem().readLink(folder.file("target")), "");
  // Here even the parent folder `none` does not exist; this must be reported in the same way as a
  // missing file in an existing folder.
  const Platform::FileInfo missing = fileSystem().info(folder.file("none/x"), false);
  EXPECT_EQ(missing.type, FileType::kMissing);
  EXPECT_EQ(missing.error, FileError::kMissing);
}

TEST(PosixFileSystem, ARelativePathIsMadeAbsoluteAgainstTheCurrentFolder) {
  TestFolder folder;
  const fs::path previous = fs::current_path();
  fs::current_path(folder.path());
  const std::string absolute = fileSystem().absolutePath("runtime.xml");
  // The current folder belongs to the whole process, so it is put back before anything is checked
  // and before the destructor removes the folder it pointed to.
  fs::current_path(previous);
  EXPECT_EQ(absolute, folder.file("runtime.xml"));
  EXPECT_EQ(fileSystem().absolutePath("/a/b"), "/a/b");
  EXPECT_GE(fileSystem().nameLimit(folder.path().string()), 255u);
}

}  // namespace
