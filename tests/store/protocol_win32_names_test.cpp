// The protocol's names on Windows, through the seam where Wine cannot show them: a real
// stream of a file is never looked at, and the library's names beside the file match in any
// letter case (the shortened forms too, by the hash of the name's key, and the previous
// release's by the hash of its bytes).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "platform/file_system.h"
#include "runtime_file.h"
#include "store/protocol/protocol_steps.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "test_folder.h"

namespace {

using Platform::FileError;
using Platform::FileHandle;
using Platform::FileInfo;
using Platform::FileType;
using StoreTest::ProfileRuntimeFileBytes;
using TestSupport::InstalledFileSystem;
using TestSupport::kDeadProcessId;
using TestSupport::TestFolder;

// The real file system, with one stream of a file as NTFS has it: "runtime.xml:settings"
// exists and holds a runtime document, and every operation that names it is counted.
class StreamFileSystem : public Platform::FileSystem {
 public:
  explicit StreamFileSystem(std::string holder) : holder_(std::move(holder)) {}

  int touched = 0;  // calls that named the stream
  int listings = 0;

  FileHandle openToRead(const std::string& path, FileError& error) override {
    return FileSystem::openToRead(redirect(path), error);
  }
  int openDescriptorToRead(const std::string& path) override {
    return FileSystem::openDescriptorToRead(redirect(path));
  }
  FileHandle createNew(const std::string& path, FileError& error) override {
    return FileSystem::createNew(redirect(path), error);
  }
  FileHandle openForWriting(const std::string& path, bool create, FileError& error) override {
    return FileSystem::openForWriting(redirect(path), create, error);
  }
  bool replace(const std::string& from, const std::string& to, FileError& error) override {
    return FileSystem::replace(redirect(from), redirect(to), error);
  }
  bool placeNew(const std::string& from, const std::string& to) override {
    return FileSystem::placeNew(redirect(from), redirect(to));
  }
  bool remove(const std::string& path) override { return FileSystem::remove(redirect(path)); }
  std::vector<std::string> listFolder(const std::string& folder, const std::string& like) override {
    ++listings;
    return FileSystem::listFolder(redirect(folder), like);
  }
  FileInfo info(const std::string& path, bool followLinks) override {
    return FileSystem::info(redirect(path), followLinks);
  }
  using FileSystem::info;
  std::string readLink(const std::string& path) override {
    return FileSystem::readLink(redirect(path));
  }
  bool mayWrite(const std::string& path) override { return FileSystem::mayWrite(redirect(path)); }

 private:
  // A path in the stream is served by the file that stands in for it.
  std::string redirect(const std::string& path) {
    if (path.find("runtime.xml:") == std::string::npos) return path;
    ++touched;
    return holder_;
  }
  std::string holder_;
};

// A path whose last component names a stream is refused like a folder at the path: the open,
// the stores, the listing of the library's files and the locate step never look at it.
TEST(ProtocolWin32Names, AStreamOfAFileIsNeverReadWrittenOrListedAround) {
  TestFolder folder;
  folder.write("runtime.xml", ProfileRuntimeFileBytes("file"));
  folder.write("holder.xml", ProfileRuntimeFileBytes("stream"));
  const std::vector<std::string> spellings = {
      folder.file("runtime.xml:settings"),
      folder.file("runtime.xml:settings:$DATA"),
      "\\\\?\\" + folder.file("runtime.xml:settings"),
  };
  for (const std::string& path : spellings) {
    SCOPED_TRACE(path);
    StreamFileSystem streams(folder.file("holder.xml"));
    {
      InstalledFileSystem installed(streams);
      Store::OpenRuntimeFile(path.c_str());
      EXPECT_EQ(Store::LoadSelectedProfile(), nullptr);
      Store::SaveSelectedProfile("memory");
      EXPECT_STREQ(Store::LoadSelectedProfile(), "memory");
      Store::CloseRuntimeFile();
      EXPECT_TRUE(Store::FindProtocolFiles(path).empty());
      EXPECT_FALSE(Store::PlanSave(path).located);
      EXPECT_FALSE(Store::SaveFile(path, ProfileRuntimeFileBytes("saved")));
    }
    EXPECT_EQ(streams.touched, 0);
    EXPECT_EQ(streams.listings, 0);
    EXPECT_EQ(folder.read("holder.xml"), ProfileRuntimeFileBytes("stream"));
    EXPECT_EQ(folder.read("runtime.xml"), ProfileRuntimeFileBytes("file"));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"holder.xml", "runtime.xml"}));
  }
}

// The real file system on a volume of short names (60 units, as some network and FAT
// volumes have), so that a name of a few characters needs the shortened form.
class ShortNamesFileSystem : public Platform::FileSystem {
 public:
  std::size_t nameLimit(const std::string&) override { return kLimit; }
  static constexpr std::size_t kLimit = 60;
};

std::string Fnv1a(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The library's names of a runtime file in a letter case other than the host's: a host that
// spelled the name in capitals made them, and so did the previous release, whose shortened
// names hash the name's bytes. All are this file's; a shortened form with another name's hash
// is not.
TEST(ProtocolWin32Names, ShortenedNamesMatchInAnyLetterCaseAndByThePreviousReleasesHash) {
  TestFolder folder;
  const std::size_t limit = ShortNamesFileSystem::kLimit;
  const std::uint32_t space = Platform::fileSystem().processNamespace();
  std::string lower = "r";
  std::string upper = "R";
  for (int i = 0; i < 60; ++i) {
    lower += "\xC3\xA9";  // é
    upper += "\xC3\x89";  // É
  }
  lower += ".xml";
  upper += ".XML";
  const std::string ours = Store::Protocol::TemporaryName(lower, limit, kDeadProcessId, space, 1);
  const std::size_t markAt = ours.find('~');
  ASSERT_NE(markAt, std::string::npos) << "the name was not shortened";
  const std::string prefix = ours.substr(0, markAt);
  const std::string suffix = ours.substr(markAt + 17);

  const std::string capitals =
      Store::Protocol::TemporaryName(upper, limit, kDeadProcessId, space, 2);
  const std::string previous = prefix + "~" + Fnv1a(lower) + suffix;
  const std::string another = prefix + "~" + Fnv1a("another.xml") + suffix;
  const std::string capitalsCopy = Store::Protocol::RejectedName(upper, limit);
  const std::string copy = Store::Protocol::RejectedName(lower, limit);
  const std::string previousCopy = copy.substr(0, copy.find('~') + 1) + Fnv1a(lower) + ".bad";
  EXPECT_NE(capitals.compare(0, markAt, prefix), 0) << "made in the host's letter case";
  folder.write(capitals, ProfileRuntimeFileBytes("kept"));
  folder.write(previous, "cut short");
  folder.write(another, ProfileRuntimeFileBytes("another"));
  folder.write(capitalsCopy, "unreadable");
  folder.write(previousCopy, "unreadable");

  ShortNamesFileSystem shortNames;
  InstalledFileSystem installed(shortNames);
  const std::string path = folder.file(lower);
  std::vector<std::string> temporaries;
  std::vector<std::string> copies;
  for (const Store::ProtocolFile& file : Store::FindProtocolFiles(path)) {
    const std::string name = file.path.substr(file.path.find_last_of('\\') + 1);
    (file.kind == Store::ProtocolFile::Kind::kTemporary ? temporaries : copies).push_back(name);
  }
  std::sort(temporaries.begin(), temporaries.end());
  std::sort(copies.begin(), copies.end());
  std::vector<std::string> expected = {capitals, previous};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(temporaries, expected);
  expected = {capitalsCopy, previousCopy};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(copies, expected);

  // Missing beside a complete leftover made in capitals: the leftover is the file's.
  Store::OpenRuntimeFile(path.c_str());
  EXPECT_STREQ(Store::LoadSelectedProfile(), "kept");
  Store::CloseRuntimeFile();
  EXPECT_EQ(folder.read(lower), ProfileRuntimeFileBytes("kept"));
  EXPECT_EQ(folder.read(capitals), std::nullopt);
  EXPECT_EQ(folder.read(previous), std::nullopt);
  EXPECT_EQ(folder.read(another), ProfileRuntimeFileBytes("another"));
}

}  // namespace
