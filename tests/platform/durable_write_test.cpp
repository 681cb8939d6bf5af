// replaceFileContents on the real file system: exact bytes, no leftovers, clean failures.
#include "platform/durable_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <iostream>

#include "faulty_file_system.h"
#include "file_helpers.h"
#include "platform/file_system.h"

namespace {

using Platform::replaceFileContents;
using PlatformTest::readBytes;
using PlatformTest::TestFolder;
using PlatformTest::writeBytes;

// As a decimal the id is 2147483632, which stays positive in a signed 32-bit process id. The
// leftover tests write it into temporary file names as text.
constexpr std::uint32_t kDeadPid = 0x7FFFFFF0;  // no process has this id (see file_system_test)

// Because 131 is odd, 256 successive indexes give each byte value exactly once: the first bytes
// are 7, 138 and 13. A size of 1 << 20 repeats that round 4096 times.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
  return bytes;
}

// `what` labels a failed expectation, since the bytes themselves may hold NULs or be a MiB long.
struct Contents {
  const char* what;
  std::string bytes;
};

// The third entry passes its length, 6, because a std::string built from the bare literal would
// stop at the NUL and hold just "a".
const std::vector<Contents> kContents = {
    {"empty", ""},
    {"text", "<?xml version=\"1.0\"?>\r\n<Runtime/>\r\n"},
    {"NUL and lone LF bytes", std::string("a\0b\nc\r", 6)},
    {"one MiB of every byte value", pattern(1 << 20)},
};

// Each content gets a fresh folder, so the target is missing at the start of every save, and the
// listing shows that no temporary file stayed beside it.
TEST(ReplaceFileContents, CreatesAFileWithExactBytes) {
  for (const Contents& c : kContents) {
    TestFolder folder;
    const std::string file = folder.file("settings.xml");
    EXPECT_TRUE(replaceFileContents(file, c.bytes)) << c.what;
    EXPECT_EQ(readBytes(file), c.bytes) << c.what;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"}) << c.what;
  }
}

// Every content replaces every other and itself, 4 x 4 = 16 saves. Going from one MiB to empty or
// to a few bytes would expose an old tail left behind.
TEST(ReplaceFileContents, ReplacesAnExistingFile) {
  int saves = 0;
  for (const Contents& old : kContents) {
    for (const Contents& next : kContents) {
      TestFolder folder;
      const std::string file = folder.file("settings.xml");
      writeBytes(file, old.bytes);
      EXPECT_TRUE(replaceFileContents(file, next.bytes)) << old.what << " -> " << next.what;
      EXPECT_EQ(readBytes(file), next.bytes) << old.what << " -> " << next.what;
      EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
      ++saves;
    }
  }
  std::cout << "replaced " << saves << " files, no temporary file left\n";
}

TEST(ReplaceFileContents, AcceptsAPathRelativeToTheCurrentFolder) {
  TestFolder folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current folder belongs to the whole process. Both results are kept in variables so that it
  // is put back before anything is checked.
  std::filesystem::current_path(folder.path());
  const bool created = replaceFileContents("relative.xml", "one");
  const bool replaced = replaceFileContents("relative.xml", "two");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(created);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(readBytes(folder.file("relative.xml")), "two");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"relative.xml"});
}

TEST(ReplaceFileContents, RemovesOnlyDeadProcessesLeftovers) {
  TestFolder folder;
  // The test's own process is certainly running, so a temporary file bearing its id has to be
  // kept.
  const std::string own = std::to_string(Platform::fileSystem().processId());
  const std::string dead = std::to_string(kDeadPid);
  struct Entry {
    std::string name;
    bool removed;
  };
  // A leftover is removed when its name is the target's name, a decimal process id, 16 hexadecimal
  // digits and .tmp, and that process is not alive; id 0 counts as dead. The later rows each break
  // one part of the shape: a digit g, 15 digits, no digits at all, an x before the id, and a
  // suffix after .tmp.
  std::vector<Entry> entries = {
      {"settings.xml." + dead + ".0123456789abcdef.tmp", true},
      {"settings.xml.0.fedcba9876543210.tmp", true},
      {"settings.xml." + own + ".0123456789abcdef.tmp", false},  // a live process's save
      {"other.xml." + dead + ".0123456789abcdef.tmp", false},    // another file's
      {"settings.xml." + dead + ".0123456789abcdeg.tmp", false},
      {"settings.xml." + dead + ".0123456789abcde.tmp", false},
      {"settings.xml." + dead + ".tmp", false},
      {"settings.xml.x" + dead + ".0123456789abcdef.tmp", false},
      {"settings.xml." + dead + ".0123456789abcdef.tmp.bak", false},
  };
#ifndef _WIN32
  entries.push_back({"settings.xml.1.0123456789abcdef.tmp", false});  // init is always alive
#endif
  const std::string file = folder.file("settings.xml");
  writeBytes(file, "old");
  for (const Entry& e : entries) writeBytes(folder.file(e.name), "leftover");

  // The save itself does the clearing, so the leftovers must be on disk before this call.
  EXPECT_TRUE(replaceFileContents(file, "new"));
  EXPECT_EQ(readBytes(file), "new");
  std::size_t removed = 0;
  for (const Entry& e : entries) {
    EXPECT_EQ(std::filesystem::exists(folder.path() / e.name), !e.removed) << e.name;
    removed += e.removed ? 1 : 0;
  }
  // The leading 1 is settings.xml. With the 9 common entries and 2 removed that makes 8 names; the
  // extra entry outside Windows makes it 9.
  EXPECT_EQ(folder.entries().size(), 1 + entries.size() - removed);
  std::cout << "leftovers: " << removed << " removed, " << entries.size() - removed << " kept\n";
}

TEST(ReplaceFileContents, FailsCleanlyWhereNoFileCanBe) {
  TestFolder folder;
  // A folder takes the target's name, and the file inside it shows afterwards that a failed save
  // left the folder's content alone.
  const std::filesystem::path inTheWay = folder.path() / "settings.xml";
  std::filesystem::create_directory(inTheWay);
  writeBytes(folder.file("settings.xml/inside.txt"), "kept");
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"empty path", ""},
      {"folder that does not exist", folder.file("missing/settings.xml")},
      {"folder in place of the file", folder.file("settings.xml")},
      {"path naming a folder", folder.file("settings.xml") + "/"},
  };
  for (const Case& c : cases) EXPECT_FALSE(replaceFileContents(c.path, "new")) << c.what;
  EXPECT_TRUE(std::filesystem::is_directory(inTheWay));
  EXPECT_EQ(readBytes(folder.file("settings.xml/inside.txt")), "kept");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
  // A failed save must not create the missing parent folder either.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

}  // namespace

namespace {

// The real file system, except that another process seems to make the target file just
// as the temporary file is created.
class RacingFileSystem : public Platform::FileSystem {
 public:
  explicit RacingFileSystem(std::string target) : target_(std::move(target)) {}
  // The target is still absent when createFileContents starts and exists before the temporary file
  // does, so a check for it made earlier cannot notice it. The qualified call then creates the
  // real file without coming back into this override.
  Platform::FileHandle createNew(const std::string& path) override {
    writeBytes(target_, "theirs");
    return FileSystem::createNew(path);
  }

 private:
  std::string target_;
};

// The refusal has to show both in the result and in the bytes: the second call returns false and
// "first" stays.
TEST(CreateFileContents, MakesAMissingFileAndNeverReplacesOne) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  EXPECT_TRUE(Platform::createFileContents(file, "first"));
  EXPECT_EQ(readBytes(file), "first");
  EXPECT_FALSE(Platform::createFileContents(file, "second"));
  EXPECT_EQ(readBytes(file), "first");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
  EXPECT_FALSE(Platform::createFileContents(std::string(), "x"));
}

TEST(CreateFileContents, KeepsAFileThatAppearsWhileItWrites) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  RacingFileSystem racing(file);
  // setFileSystem hands back the one it replaces. It is restored below, because `racing` is a
  // local object and must not stay installed after the test.
  Platform::FileSystem* previous = Platform::setFileSystem(&racing);
  const bool created = Platform::createFileContents(file, "ours");
  Platform::setFileSystem(previous);
  EXPECT_FALSE(created);
  EXPECT_EQ(readBytes(file), "theirs");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
}

// The same folder is questioned as files are added: a dead process's file is an orphan but no save
// in progress, a live one's is the reverse, and another target's file counts as neither.
TEST(Temporaries, TellDeadProcessesLeftoversFromSavesInProgress) {
  TestSupport::TwoStepReplaceFileSystem twoStep;
  Platform::FileSystem* previous = Platform::setFileSystem(&twoStep);
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  const std::string dead =
      folder.file("settings.xml." + std::to_string(kDeadPid) + ".0123456789abcdef.tmp");
  const std::string live =
      folder.file("settings.xml." + std::to_string(Platform::fileSystem().processId()) +
                  ".fedcba9876543210.tmp");
  EXPECT_FALSE(Platform::saveInProgress(file));
  writeBytes(dead, "cut short");
  writeBytes(folder.file("other.xml." + std::to_string(kDeadPid) + ".0123456789abcdef.tmp"),
             "another file's");
  EXPECT_EQ(Platform::orphanedTemporaries(file), std::vector<std::string>{dead});
  EXPECT_FALSE(Platform::saveInProgress(file));
  writeBytes(live, "being written");
  EXPECT_EQ(Platform::orphanedTemporaries(file), std::vector<std::string>{dead});
  EXPECT_TRUE(Platform::saveInProgress(file));
  // The dead process's file is still in the folder from here on, so an empty list below comes from
  // the restored file system's answer and not from a lack of leftovers.
  Platform::setFileSystem(previous);
  // Where a replace is one step, a leftover never stands in for a missing file.
  if (!Platform::fileSystem().replaceCanLeaveNoFile()) {
    EXPECT_TRUE(Platform::orphanedTemporaries(file).empty());
  }
}

// The real file system, noting the mode of each temporary file as it was created.
class ModeWatchingFileSystem : public Platform::FileSystem {
 public:
  // The mode is noted before the real call, which may change it; afterwards the mode at creation
  // could no longer be seen.
  bool copyPermissions(const std::string& model, Platform::FileHandle file) override {
    createdModes.push_back(modeOfHandle(file));
    return FileSystem::copyPermissions(model, file);
  }
  void applyDefaultPermissions(Platform::FileHandle file) override {
    createdModes.push_back(modeOfHandle(file));
    FileSystem::applyDefaultPermissions(file);
  }
  std::vector<unsigned> createdModes;

 private:
  static unsigned modeOfHandle(Platform::FileHandle file);
};

#ifdef _WIN32
// With a constant here, the test on Windows checks just how many times the two hooks ran, not the
// modes.
unsigned ModeWatchingFileSystem::modeOfHandle(Platform::FileHandle) {
  return 0600;
}
#else
unsigned ModeWatchingFileSystem::modeOfHandle(Platform::FileHandle file) {
  struct stat info {};
  // The mask drops the file type bits and keeps the permission bits. A failed fstat yields 07777,
  // which cannot equal the expected 0600, so it fails the test instead of passing unseen.
  return ::fstat(static_cast<int>(file), &info) == 0 ? info.st_mode & 07777 : 07777;
}
#endif

TEST(ReplaceFileContents, NoOtherUserCanOpenTheTemporaryFile) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  ModeWatchingFileSystem watching;
  Platform::FileSystem* previous = Platform::setFileSystem(&watching);
  EXPECT_TRUE(Platform::createFileContents(file, "first"));
  EXPECT_TRUE(replaceFileContents(file, "second"));
  Platform::setFileSystem(previous);
  // Two saves leave two records, one for each temporary file, and 0600 lets the owner alone read
  // and write.
  EXPECT_EQ(watching.createdModes, (std::vector<unsigned>{0600, 0600}));
}

}  // namespace
