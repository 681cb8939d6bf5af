// The real file system operations that every platform provides alike.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "file_helpers.h"

namespace {

using Platform::fileSystem;
using Platform::kInvalidFile;
using PlatformTest::TestFolder;

// A process id that no running process has: above Linux's largest pid_max, and far above
// the ids that Windows hands out.
constexpr std::uint32_t kDeadPid = 0x7FFFFFF0;

TEST(FileSystem, OpenForReadingReadsExistingFilesOnly) {
  TestFolder folder;
  const std::string file = folder.file("data.bin");
  const std::string content("one\r\ntwo\0three", 14);
  PlatformTest::writeBytes(file, content);
  std::filesystem::create_directory(folder.path() / "sub");

  const int descriptor = fileSystem().openForReading(file);
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(PlatformTest::readAndClose(descriptor), content);

  struct Failing {
    const char* what;
    std::string path;
  };
  const Failing failing[] = {
      {"empty path", ""},
      {"missing file", folder.file("missing.bin")},
      {"missing folder", folder.file("missing/data.bin")},
      {"folder", folder.file("sub")},
      {"invalid UTF-8", file + "\xFF"},
  };
  for (const Failing& c : failing) EXPECT_EQ(fileSystem().openForReading(c.path), -1) << c.what;
}

TEST(FileSystem, CreateNewRefusesExistingFiles) {
  TestFolder folder;
  const std::string file = folder.file("new.bin");
  const Platform::FileHandle created = fileSystem().createNew(file);
  ASSERT_NE(created, kInvalidFile);
  EXPECT_TRUE(fileSystem().write(created, "abc", 3));
  EXPECT_TRUE(fileSystem().flush(created));
  EXPECT_TRUE(fileSystem().close(created));
  EXPECT_EQ(PlatformTest::readBytes(file), "abc");

  EXPECT_EQ(fileSystem().createNew(file), kInvalidFile);
  EXPECT_EQ(fileSystem().createNew(folder.file("missing/new.bin")), kInvalidFile);
  EXPECT_EQ(PlatformTest::readBytes(file), "abc");
}

TEST(FileSystem, OpenTruncatedEmptiesOrCreates) {
  TestFolder folder;
  const std::string file = folder.file("old.bin");
  PlatformTest::writeBytes(file, "a longer old content");
  for (const std::string& path : {file, folder.file("fresh.bin")}) {
    const Platform::FileHandle opened = fileSystem().openTruncated(path);
    ASSERT_NE(opened, kInvalidFile) << path;
    EXPECT_TRUE(fileSystem().write(opened, "new", 3));
    EXPECT_TRUE(fileSystem().close(opened));
    EXPECT_EQ(PlatformTest::readBytes(path), "new") << path;
  }
  EXPECT_EQ(fileSystem().openTruncated(""), kInvalidFile);
  EXPECT_EQ(fileSystem().openTruncated(folder.path().u8string()), kInvalidFile);
}

TEST(FileSystem, ReplaceRemoveAndList) {
  TestFolder folder;
  const std::string from = folder.file("from.bin");
  const std::string to = folder.file("to.bin");
  PlatformTest::writeBytes(from, "first");
  EXPECT_TRUE(fileSystem().replace(from, to));  // no target yet
  PlatformTest::writeBytes(from, "second");
  EXPECT_TRUE(fileSystem().replace(from, to));  // over an existing target
  EXPECT_EQ(PlatformTest::readBytes(to), "second");
  EXPECT_FALSE(fileSystem().exists(from));
  EXPECT_FALSE(fileSystem().replace(from, to));
  EXPECT_TRUE(fileSystem().syncFolder(folder.path().u8string()));

  PlatformTest::writeBytes(folder.file("caf\xC3\xA9.bin"), "x");
  const std::vector<std::string> listed = fileSystem().listFolder(folder.path().u8string());
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
            (std::set<std::string>{"caf\xC3\xA9.bin", "to.bin"}));
  EXPECT_TRUE(fileSystem().listFolder(folder.file("missing")).empty());

  EXPECT_TRUE(fileSystem().remove(to));
  EXPECT_FALSE(fileSystem().remove(to));
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"caf\xC3\xA9.bin"});
}

TEST(FileSystem, ExistsAndIsWritable) {
  TestFolder folder;
  const std::string file = folder.file("plain.bin");
  PlatformTest::writeBytes(file, "x");
  struct Case {
    const char* what;
    std::string path;
    bool exists;
    bool writable;
  };
  const Case cases[] = {
      {"file", file, true, true},
      {"folder", folder.path().u8string(), true, false},
      {"missing", folder.file("missing.bin"), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileSystem().exists(c.path), c.exists) << c.what;
    EXPECT_EQ(fileSystem().isWritable(c.path), c.writable) << c.what;
  }
}

TEST(FileSystem, ProcessAlive) {
  struct Case {
    const char* what;
    std::uint32_t id;
    bool alive;
  };
  const Case cases[] = {
      {"this process", fileSystem().processId(), true},
      {"no process", kDeadPid, false},
      {"id 0", 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(fileSystem().processAlive(c.id), c.alive) << c.what;
}

TEST(FileSystem, RandomBitsDiffer) {
  constexpr int kDraws = 64;
  std::set<std::uint64_t> seen;
  for (int i = 0; i < kDraws; ++i) seen.insert(fileSystem().randomBits());
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kDraws));
}

}  // namespace
