// The real file system operations that every platform provides alike.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <set>

#include "faulty_file_system.h"
#include "test_folder.h"

namespace {

using Platform::FileError;
using Platform::fileSystem;
using Platform::FileType;
using Platform::kInvalidFile;
using TestSupport::kDeadProcessId;
using TestSupport::readFile;
using TestSupport::TestFolder;
using TestSupport::writeFile;

// A C runtime descriptor read to its end, then closed.
std::string readDescriptorAndClose(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
#ifdef _WIN32
    const int got = _read(descriptor, buffer, sizeof buffer);
#else
    const auto got = ::read(descriptor, buffer, sizeof buffer);
#endif
    // Zero is the end of the file and a negative count is an error. Both end the loop, so a failed
    // read returns the bytes so far and the caller's comparison catches the difference.
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
#ifdef _WIN32
  _close(descriptor);
#else
  ::close(descriptor);
#endif
  return bytes;
}

// The whole content of an open file, read through the seam, and the file closed.
std::string readAndClose(Platform::FileHandle file) {
  std::string bytes;
  char buffer[4096];
  long long got = 0;
  // The count is signed for the same reason as above: an error ends the loop like the end of the
  // file, and the handle is closed either way.
  while ((got = fileSystem().read(file, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  fileSystem().close(file);
  return bytes;
}

TEST(FileSystem, OpenForReadingReadsExistingFilesOnly) {
  TestFolder folder;
  const std::string file = folder.file("data.bin");
  // The length 14 keeps the NUL and what follows it. The CR LF pair would come back as a lone LF
  // from a descriptor in text mode, so equal bytes show that nothing is translated.
  const std::string content("one\r\ntwo\0three", 14);
  ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), content));
  std::filesystem::create_directory(folder.path() / "sub");

  const int descriptor = fileSystem().openDescriptorToRead(file);
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(readDescriptorAndClose(descriptor), content);
  FileError error = FileError::kNone;
  const Platform::FileHandle handle = fileSystem().openToRead(file, error);
  ASSERT_NE(handle, kInvalidFile);
  // The size is asked of the open handle, before readAndClose uses it up.
  EXPECT_EQ(fileSystem().info(handle).size, content.size());
  EXPECT_EQ(readAndClose(handle), content);

  struct Failing {
    const char* what;
    std::string path;
    FileError error;
  };
  const Failing failing[] = {
      {"empty path", "", FileError::kMissing},
      {"missing file", folder.file("missing.bin"), FileError::kMissing},
      {"missing folder", folder.file("missing/data.bin"), FileError::kMissing},
      {"folder", folder.file("sub"), FileError::kNotRegularFile},
  };
  // Both ways of opening must refuse each path. The descriptor form reports just -1, while
  // openToRead also gives the reason in `error`.
  for (const Failing& c : failing) {
    EXPECT_EQ(fileSystem().openDescriptorToRead(c.path), -1) << c.what;
    EXPECT_EQ(fileSystem().openToRead(c.path, error), kInvalidFile) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  // The byte 0xFF never occurs in valid UTF-8. Where names are plain bytes this is simply a
  // missing file, so -1 is right in both cases.
  EXPECT_EQ(fileSystem().openDescriptorToRead(file + "\xFF"), -1);
}

// A second createNew on the same path must report kExists and leave "abc" as it was; a missing
// parent folder is reported as kMissing and is not made.
TEST(FileSystem, CreateNewRefusesExistingFiles) {
  TestFolder folder;
  const std::string file = folder.file("new.bin");
  FileError error = FileError::kNone;
  const Platform::FileHandle created = fileSystem().createNew(file, error);
  ASSERT_NE(created, kInvalidFile);
  EXPECT_TRUE(fileSystem().write(created, "abc", 3, error));
  EXPECT_TRUE(fileSystem().flush(created));
  EXPECT_TRUE(fileSystem().close(created));
  EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), "abc");

  EXPECT_EQ(fileSystem().createNew(file, error), kInvalidFile);
  EXPECT_EQ(error, FileError::kExists);
  EXPECT_EQ(fileSystem().createNew(folder.file("missing/new.bin"), error), kInvalidFile);
  EXPECT_EQ(error, FileError::kMissing);
  EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), "abc");
}

// The second argument of openForWriting says whether a missing file may be created. With false,
// fresh.bin must still be missing, which lets the loop below create it with true.
TEST(FileSystem, OpenForWritingWritesInPlaceAndCreatesOnlyWhenAsked) {
  TestFolder folder;
  const std::string file = folder.file("old.bin");
  ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), "a longer old content"));
  FileError error = FileError::kNone;
  EXPECT_EQ(fileSystem().openForWriting(folder.file("fresh.bin"), false, error), kInvalidFile);
  EXPECT_EQ(error, FileError::kMissing);
  for (const std::string& path : {file, folder.file("fresh.bin")}) {
    const Platform::FileHandle opened = fileSystem().openForWriting(path, true, error);
    ASSERT_NE(opened, kInvalidFile) << path;
    // The old content is 20 bytes long. If it were not cut to 0 first, writing 3 bytes over it
    // would leave "newonger old content".
    EXPECT_TRUE(fileSystem().setSize(opened, 0));
    EXPECT_TRUE(fileSystem().write(opened, "new", 3, error));
    EXPECT_TRUE(fileSystem().close(opened));
    EXPECT_EQ(readFile(TestSupport::fromUtf8(path)), "new") << path;
  }
  EXPECT_EQ(fileSystem().openForWriting("", true, error), kInvalidFile);
  EXPECT_EQ(fileSystem().openForWriting(folder.path().u8string(), true, error), kInvalidFile);
  EXPECT_EQ(error, FileError::kNotRegularFile);
}

TEST(FileSystem, ReplaceRemoveAndList) {
  TestFolder folder;
  const std::string from = folder.file("from.bin");
  const std::string to = folder.file("to.bin");
  FileError error = FileError::kNone;
  ASSERT_TRUE(writeFile(TestSupport::fromUtf8(from), "first"));
  EXPECT_TRUE(fileSystem().replace(from, to, error));  // no target yet
  ASSERT_TRUE(writeFile(TestSupport::fromUtf8(from), "second"));
  EXPECT_TRUE(fileSystem().replace(from, to, error));  // over an existing target
  EXPECT_EQ(readFile(TestSupport::fromUtf8(to)), "second");
  // A replace moves the source, so its old name is gone. That is also why the next replace, with
  // nothing to move, has to fail.
  EXPECT_EQ(fileSystem().info(from, false).type, FileType::kMissing);
  EXPECT_FALSE(fileSystem().replace(from, to, error));
  EXPECT_TRUE(fileSystem().syncFolder(folder.path().u8string()));

  // The name holds é as the two UTF-8 bytes C3 A9, and the listing must return those same bytes on
  // every platform.
  folder.write("caf\xC3\xA9.bin", "x");
  const std::vector<std::string> listed = fileSystem().listFolder(folder.path().u8string(), "");
  // Comparing as sets keeps the test independent of the order in which the folder lists its
  // entries.
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
            (std::set<std::string>{"caf\xC3\xA9.bin", "to.bin"}));
  EXPECT_TRUE(fileSystem().listFolder(folder.file("missing"), "").empty());

  EXPECT_TRUE(fileSystem().remove(to));
  // The first remove took the file away, so a second one has nothing to remove and reports false.
  EXPECT_FALSE(fileSystem().remove(to));
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"caf\xC3\xA9.bin"});
}

TEST(FileSystem, InfoAndMayWrite) {
  TestFolder folder;
  const std::string file = folder.file("plain.bin");
  ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), "x"));
  struct Case {
    const char* what;
    std::string path;
    FileType type;
    bool writable;
  };
  const Case cases[] = {
      {"file", file, FileType::kRegular, true},
      {"folder", folder.path().u8string(), FileType::kFolder, false},
      {"missing", folder.file("missing.bin"), FileType::kMissing, false},
  };
  // Both values of info's flag must give the same type for these three paths.
  for (const Case& c : cases) {
    EXPECT_EQ(fileSystem().info(c.path, false).type, c.type) << c.what;
    EXPECT_EQ(fileSystem().info(c.path, true).type, c.type) << c.what;
    // No answer is demanded of mayWrite for a folder, so the `writable` value in that row is never
    // compared.
    if (c.type != FileType::kFolder) {
      EXPECT_EQ(fileSystem().mayWrite(c.path), c.writable) << c.what;
    }
  }
  EXPECT_EQ(fileSystem().info(file, false).size, 1u);
}

TEST(FileSystem, ProcessAlive) {
  struct Case {
    const char* what;
    std::uint32_t id;
    bool alive;
  };
  // Id 0 must count as not alive, which is what lets a save clear a temporary file whose name
  // carries a 0.
  const Case cases[] = {
      {"this process", fileSystem().processId(), true},
      {"no process", kDeadProcessId, false},
      {"id 0", 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(fileSystem().processAlive(c.id), c.alive) << c.what;
}

TEST(FileSystem, TheProcessNamespaceIsStable) {
  // Two calls within one process must agree, whatever the value is.
  EXPECT_EQ(fileSystem().processNamespace(), fileSystem().processNamespace());
}

// Among 64 draws there are 64 x 63 / 2 = 2016 pairs. With uniform 64-bit values the chance that
// any pair is equal is about 2016 / 2^64, so a repeat points to a broken source and not to bad
// luck.
TEST(FileSystem, RandomBitsDiffer) {
  constexpr int kDraws = 64;
  std::set<std::uint64_t> seen;
  for (int i = 0; i < kDraws; ++i) seen.insert(fileSystem().randomBits());
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kDraws));
}

}  // namespace
