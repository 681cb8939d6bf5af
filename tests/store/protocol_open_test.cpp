// The protocol's open and the costs of its saves, pinned through the seam: what an open
// waits for and what it gives up on at once, how often the folder is listed, what a kill
// during an in-place write leaves and what the open makes of it, a full disk or quota at the
// temporary's creation, long names, the size limit and relative paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "read_failure.h"
#include "runtime_file.h"
#include "store/call_result.h"
#include "store/protocol/protocol_steps.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "store_fixture.h"

namespace StoreTest {
namespace {

using Store::ReadFailure;
using TestSupport::CountingFileSystem;
using TestSupport::InstalledFileSystem;
using TestSupport::kDeadProcessId;
using TestSupport::TemporaryNameOf;

using ProtocolOpenTest = StoreFileTest;

TEST_F(ProtocolOpenTest, AnOpenOfAFolderPathGivesUpWithoutWaiting) {
  std::filesystem::create_directory(folder().filePath("runtime.xml"));
  CountingFileSystem counting;
  {
    InstalledFileSystem installed(counting);
    Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  }
  EXPECT_EQ(counting.pauses, 0);
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  EXPECT_EQ(StoreTest::ReadFailureOf(folder().file("runtime.xml")), ReadFailure::kNotRegularFile);
}

TEST_F(ProtocolOpenTest, AnOpenWhereNothingCanSettleNeverWaits) {
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"a missing parent folder", folder().file("missing/runtime.xml")},
      {"a missing file with no save in progress", folder().file("runtime.xml")},
      {"a readable runtime file", folder().file("runtime.xml")},
  };
  for (const Case& c : cases) {
    CountingFileSystem counting;
    {
      InstalledFileSystem installed(counting);
      Store::OpenRuntimeFile(c.path.c_str());
    }
    EXPECT_EQ(counting.pauses, 0) << c.what;
  }
}

// The real file system, except that the runtime file refuses the first reads with `error`.
class RefusingFileSystem : public CountingFileSystem {
 public:
  RefusingFileSystem(Platform::FileError error, int refusals)
      : error_(error), refusals_(refusals) {}
  Platform::FileHandle openToRead(const std::string& path, Platform::FileError& error) override {
    if (refusals_ == 0) return FileSystem::openToRead(path, error);
    --refusals_;
    error = error_;
    return Platform::kInvalidFile;
  }

 private:
  Platform::FileError error_;
  int refusals_;
};

// A sharing violation or a file pending deletion (Windows) can settle: the open looks again
// and reads the file. A file this process may not read settles only while a live save
// stands beside it, so alone it is not waited for, and stays as it is.
TEST_F(ProtocolOpenTest, ABusyFileIsWaitedForAndAForbiddenOneOnlyBesideALiveSave) {
  folder().write("runtime.xml", ProfileRuntimeFileBytes("kept"));
  struct Case {
    const char* what;
    Platform::FileError error;
    bool liveSave;
    int pauses;
    const char* profile;
  };
  const Case cases[] = {
      {"sharing violation", Platform::FileError::kBusy, false, 3, "kept"},
      {"no permission", Platform::FileError::kNoPermission, false, 0, nullptr},
      {"no permission beside a live save", Platform::FileError::kNoPermission, true, 3, "kept"},
  };
  for (const Case& c : cases) {
    const std::uint32_t live = TestSupport::LiveOtherProcessId();
    if (c.liveSave && live == 0) continue;
    const std::string temporary = TemporaryNameOf("runtime.xml", live);
    if (c.liveSave) folder().write(temporary, "being written");
    RefusingFileSystem refusing(c.error, 3);
    {
      InstalledFileSystem installed(refusing);
      Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
    }
    if (c.liveSave) std::filesystem::remove(folder().filePath(temporary));
    EXPECT_EQ(refusing.pauses, c.pauses) << c.what;
    EXPECT_EQ(Store::LoadSelectedProfile() == nullptr, c.profile == nullptr) << c.what;
    EXPECT_EQ(folder().read("runtime.xml"), ProfileRuntimeFileBytes("kept")) << c.what;
    EXPECT_EQ(folder().read("runtime.xml.bad"), std::nullopt) << c.what;
  }
}

TEST_F(ProtocolOpenTest, AMissingFileBesideALiveSaveIsWaitedForAndTheFolderListedOnce) {
  // Another running process's temporary (this process's own would be a leftover).
  const std::uint32_t live = TestSupport::LiveOtherProcessId();
  if (live == 0) GTEST_SKIP() << "no other running process id is known here";
  folder().write(TemporaryNameOf("runtime.xml", live), ProfileRuntimeFileBytes("theirs"));
  CountingFileSystem counting;
  {
    InstalledFileSystem installed(counting);
    Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  }
  EXPECT_GT(counting.pauses, 0);
  EXPECT_EQ(counting.listings, 1);
  std::cout << "[open figures] missing file beside a live save: " << counting.pauses << " looks, "
            << counting.listings << " listing\n";
}

// The real file system, counting waits, where every file whose name ends in ".tmp" belongs
// to another user (on Windows: a file whose owner is not trusted).
class ForeignTemporariesFileSystem : public CountingFileSystem {
 public:
  Platform::FileInfo info(const std::string& path, bool followLinks) override {
    Platform::FileInfo found = CountingFileSystem::info(path, followLinks);
    const std::string suffix = ".tmp";
    if (path.size() > suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
      found.owner = userId() + 1;
    }
    return found;
  }
  using CountingFileSystem::info;
};

// Another user's file bearing a temporary's name is no save of this file: beside a missing
// or an unparseable file it never makes the open wait, never stops the .bad copy, and is
// neither adopted nor removed, whether its process runs or not.
TEST_F(ProtocolOpenTest, AnotherUsersFileWithATemporarysNameIsNoSave) {
  const std::uint32_t live = TestSupport::LiveOtherProcessId();
  for (const std::uint32_t maker : {live, kDeadProcessId}) {
    if (maker == 0) continue;
    for (const bool unparseable : {false, true}) {
      TestFolder folder;
      const std::string temporary = TemporaryNameOf("runtime.xml", maker);
      folder.write(temporary, ProfileRuntimeFileBytes("planted"));
      if (unparseable) folder.write("runtime.xml", "<Runtime");
      ForeignTemporariesFileSystem files;
      {
        InstalledFileSystem installed(files);
        Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
        EXPECT_TRUE(Store::FindProtocolFiles(folder.file("runtime.xml")).size() ==
                    (unparseable ? 1u : 0u));
      }
      const std::string what = std::to_string(maker) + (unparseable ? " unparseable" : " missing");
      EXPECT_LE(files.pauses, unparseable ? 1 : 0) << what;
      EXPECT_EQ(Store::LoadSelectedProfile(), nullptr) << what;
      Store::CloseRuntimeFile();
      EXPECT_EQ(folder.read(temporary), ProfileRuntimeFileBytes("planted")) << what;
      EXPECT_EQ(folder.read("runtime.xml"), FreshRuntimeFileBytes()) << what;
      EXPECT_EQ(folder.read("runtime.xml.bad"),
                unparseable ? std::optional<std::string>("<Runtime") : std::nullopt)
          << what;
    }
  }
}

TEST_F(ProtocolOpenTest, StoresNeverListTheFolderWhateverItHolds) {
  for (int i = 0; i < 50; ++i) folder().write("other" + std::to_string(i) + ".xml", "x");
  CountingFileSystem counting;
  {
    InstalledFileSystem installed(counting);
    Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
    const int afterOpen = counting.listings;
    for (int i = 0; i < 200; ++i) Store::SaveSystemID(std::to_string(i).c_str());
    EXPECT_EQ(afterOpen, 1);
    EXPECT_EQ(counting.listings, afterOpen);
    EXPECT_EQ(counting.replaces, 200);
    std::cout << "[store figures] 200 stores: " << counting.listings - afterOpen
              << " folder listings after the open's " << afterOpen << "\n";
  }
}

// A kill during an in-place write leaves the file torn and the complete temporary beside it:
// the next open adopts the temporary and saves it over the file.
TEST_F(ProtocolOpenTest, AKillDuringAnInPlaceWriteLeavesATornFileThatTheOpenRepairs) {
  const std::string complete = ProfileRuntimeFileBytes("saved");
  folder().write("runtime.xml", complete.substr(0, complete.size() / 2));
  const std::string leftover = TemporaryNameOf("runtime.xml", kDeadProcessId);
  folder().write(leftover, complete);
  TestSupport::MakePrivate(folder().file(leftover));
  Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  EXPECT_STREQ(Store::LoadSelectedProfile(), "saved");
  EXPECT_EQ(folder().read("runtime.xml"), complete);
  EXPECT_EQ(folder().entries(), std::vector<std::string>{"runtime.xml"});
}

// A replace refused (as by a Windows reader without delete sharing), then the in-place write
// failing part way (a full disk): the file is torn, so its complete temporary is kept: a
// later save that lands removes it, and an open before that repairs the file from it.
class TornInPlaceFileSystem : public TestSupport::FaultyFileSystem {
 public:
  TornInPlaceFileSystem()
      : FaultyFileSystem({TestSupport::FileOperation::kReplace}, true, Platform::FileError::kBusy) {
  }
  bool write(Platform::FileHandle file, const char* data, std::size_t size,
             Platform::FileError& error) override {
    if (++writes_ != 2) return FaultyFileSystem::write(file, data, size, error);
    FileSystem::write(file, data, size / 2, error);  // the in-place write: half, then full
    error = Platform::FileError::kNoSpace;
    return false;
  }

 private:
  int writes_ = 0;
};

TEST_F(ProtocolOpenTest, AnInPlaceWriteThatFailsPartWayKeepsTheTemporaryForTheNextOpen) {
  for (bool saveAgain : {false, true}) {
    TestFolder folder;
    const std::string path = folder.file("runtime.xml");
    folder.write("runtime.xml", ProfileRuntimeFileBytes("old"));
    Store::OpenRuntimeFile(path.c_str());
    TornInPlaceFileSystem torn;
    {
      InstalledFileSystem installed(torn);
      Store::SaveSelectedProfile("new");
    }
    EXPECT_NE(folder.read("runtime.xml"), ProfileRuntimeFileBytes("new"));
    ASSERT_EQ(folder.entries().size(), 2u) << "the complete temporary is kept";
    if (saveAgain) {
      Store::SaveSystemID("id");
      EXPECT_EQ(folder.entries(), std::vector<std::string>{"runtime.xml"});
    }
    Store::CloseRuntimeFile();
    Store::OpenRuntimeFile(path.c_str());
    EXPECT_STREQ(Store::LoadSelectedProfile(), "new") << saveAgain;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"runtime.xml"}) << saveAgain;
    EXPECT_EQ(folder.read("runtime.xml.bad"), std::nullopt) << saveAgain;
  }
}

// A full disk or quota when the temporary is made is a failed write: the old file stays
// whole instead of being truncated and rewritten in place.
TEST_F(ProtocolOpenTest, AFullDiskOrQuotaAtTheTemporaryLeavesTheOldFileWhole) {
  folder().write("runtime.xml", ProfileRuntimeFileBytes("old"));
  Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  for (bool persistent : {false, true}) {
    TestSupport::FaultyFileSystem full({TestSupport::FileOperation::kCreateNew}, persistent,
                                       Platform::FileError::kNoSpace);
    {
      InstalledFileSystem installed(full);
      Store::SaveSelectedProfile("new");
    }
    EXPECT_EQ(full.injected(), 1);
    EXPECT_EQ(folder().read("runtime.xml"), ProfileRuntimeFileBytes("old"));
    EXPECT_EQ(folder().entries(), std::vector<std::string>{"runtime.xml"});
  }
  Store::SaveSystemID("id");
  Store::CloseRuntimeFile();
  Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  EXPECT_STREQ(Store::LoadSelectedProfile(), "new");
}

// A name so long that name + ".<pid>.<ns>.<random>.tmp" passes the file system's limit:
// the temporary is named by a shortened form that still names this runtime file alone.
TEST_F(ProtocolOpenTest, ALongNameStillGetsAnAtomicSaveAndItsOwnLeftoversOnly) {
  const std::size_t limit = Platform::fileSystem().nameLimit(folder().file(""));
#ifdef _WIN32
  // ASCII: Wine keeps names as UTF-8 bytes on a Linux file system that counts bytes, so a
  // name of 250 CJK characters could not exist there at all.
  const std::string unit = "n";
#else
  const std::string unit = "\xE6\x97\xA5";  // CJK text: three bytes a character
#endif
  std::string longName;
  while (Platform::nameLength(longName + unit + ".xml") + 4 <= limit) longName += unit;
  const std::string name = longName + ".xml";
  const std::string sibling = longName + ".xmm";  // the same long prefix, another file
  const std::string path = folder().file(name);
  const std::string siblingPath = folder().file(sibling);
  ASSERT_TRUE(Store::SaveFile(siblingPath, ProfileRuntimeFileBytes("sibling")));

  CountingFileSystem counting;
  {
    InstalledFileSystem installed(counting);
    Store::OpenRuntimeFile(path.c_str());
    Store::SaveSelectedProfile("p");
  }
  // The fresh file and the store each through a temporary, neither in place.
  EXPECT_EQ(counting.creates, 2);
  EXPECT_EQ(counting.replaces, 1);
  EXPECT_EQ(counting.inPlace, 0);
  EXPECT_EQ(folder().read(name), ProfileRuntimeFileBytes("p"));

  // A dead process's temporaries of both files: the open of one removes only its own.
  const std::string own = Store::Protocol::TemporaryName(
      name, limit, kDeadProcessId, Platform::fileSystem().processNamespace(), 1);
  const std::string theirs = Store::Protocol::TemporaryName(
      sibling, limit, kDeadProcessId, Platform::fileSystem().processNamespace(), 2);
  EXPECT_LE(Platform::nameLength(own), limit);
  EXPECT_NE(own.compare(0, name.size(), name), 0);  // shortened: the whole name does not fit
  folder().write(own, "cut short");
  folder().write(theirs, "cut short");
  ASSERT_EQ(Store::FindProtocolFiles(path).size(), 1u);
  EXPECT_EQ(Store::FindProtocolFiles(path)[0].kind, Store::ProtocolFile::Kind::kTemporary);
  Store::OpenRuntimeFile(path.c_str());
  EXPECT_EQ(folder().read(own), std::nullopt);
  EXPECT_EQ(folder().read(theirs), "cut short");
  EXPECT_LE(Platform::nameLength(Store::Protocol::RejectedName(name, limit)), limit);
}

// A runtime file whose name equals another's shortened form ("prefix~hash"): a shortened
// form names exactly one runtime file, so neither file lists, adopts or removes the other's
// temporaries, and each still finds its own.
TEST_F(ProtocolOpenTest, ANameEqualToAnotherFilesShortenedFormKeepsToItsOwnTemporaries) {
  const std::size_t limit = Platform::fileSystem().nameLimit(folder().file(""));
  const std::uint32_t space = Platform::fileSystem().processNamespace();
  const std::string longName = std::string(limit - 4, 'n') + ".xml";
  const std::string theirs =
      Store::Protocol::TemporaryName(longName, limit, kDeadProcessId, space, 1);
  // ".<pid>.<ns>.<random>.tmp" after the shortened form, which holds no dot.
  const std::size_t suffixAt = theirs.find('.', theirs.find('~'));
  ASSERT_NE(suffixAt, std::string::npos);
  const std::string shortName = theirs.substr(0, suffixAt);
  ASSERT_LE(Platform::nameLength(shortName + theirs.substr(suffixAt)), limit);
  const std::string complete = ProfileRuntimeFileBytes("theirs");
  folder().write(shortName, complete.substr(0, complete.size() / 2));  // torn
  folder().write(theirs, complete);
  TestSupport::MakePrivate(folder().file(theirs));
  const std::string ownLeftover =
      Store::Protocol::TemporaryName(shortName, limit, kDeadProcessId, space, 2);
  EXPECT_LE(Platform::nameLength(ownLeftover), limit);
  EXPECT_NE(ownLeftover.compare(0, suffixAt + 1, shortName + "."), 0)
      << "the short name's own temporaries take the other file's form";
  // A shortened form whose hash is not the whole name's names neither file.
  const std::string forged =
      theirs.substr(0, theirs.find('~') + 1) + std::string(16, '0') + theirs.substr(suffixAt);
  folder().write(forged, complete);

  const std::vector<Store::ProtocolFile> listedShort =
      Store::FindProtocolFiles(folder().file(shortName));
  EXPECT_TRUE(listedShort.empty()) << "listed " << listedShort[0].path;
  const std::vector<Store::ProtocolFile> listedLong =
      Store::FindProtocolFiles(folder().file(longName));
  ASSERT_EQ(listedLong.size(), 1u);
  EXPECT_EQ(listedLong[0].path, folder().file(theirs));

  folder().write(ownLeftover, "cut short");
  Store::OpenRuntimeFile(folder().file(shortName).c_str());
  EXPECT_EQ(Store::LoadSelectedProfile(), nullptr) << "the other file's leftover was adopted";
  EXPECT_EQ(folder().read(theirs), complete);
  EXPECT_EQ(folder().read(forged), complete);
  EXPECT_EQ(folder().read(ownLeftover), std::nullopt);
  Store::CloseRuntimeFile();

  // The long name's open removes its own leftover and nothing else.
  Store::OpenRuntimeFile(folder().file(longName).c_str());
  EXPECT_EQ(folder().read(theirs), std::nullopt);
  EXPECT_EQ(folder().read(forged), complete);
  Store::CloseRuntimeFile();
}

TEST_F(ProtocolOpenTest, AFileLargerThanTheLimitIsNeitherReadNorCopiedNorReplaced) {
  const std::string path = folder().file("runtime.xml");
  folder().write("runtime.xml", "");
  std::filesystem::resize_file(folder().filePath("runtime.xml"), Store::kMaxRuntimeFileBytes + 1);
  EXPECT_EQ(StoreTest::ReadFailureOf(path), ReadFailure::kTooLarge);
  CountingFileSystem counting;
  {
    InstalledFileSystem installed(counting);
    Store::OpenRuntimeFile(path.c_str());
    Store::SaveSelectedProfile("p");
  }
  EXPECT_EQ(counting.pauses, 0);
  EXPECT_STREQ(Store::LoadSelectedProfile(), "p");
  EXPECT_EQ(std::filesystem::file_size(folder().filePath("runtime.xml")),
            Store::kMaxRuntimeFileBytes + 1);
  EXPECT_EQ(folder().entries(), std::vector<std::string>{"runtime.xml"});
}

// A store that could render the document past the limit is refused like a refused text:
// nothing changes in memory or on disk.
TEST_F(ProtocolOpenTest, AStoreThatCouldPassTheSizeLimitIsRefused) {
  Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  Store::SaveSelectedProfile("small");
  const std::optional<std::string> saved = folder().read("runtime.xml");
  // As if the document already held nearly the limit's worth of settings.
  Store::SetRuntimeFileSize(Store::kMaxRuntimeFileBytes - 1024);
  const std::string text(600, 'x');
  Store::SaveSelectedProfile(text.c_str());
  Store::SaveSelectedPeripheral("{A}", text.c_str());
  Store::SaveProfileInfo("t", "e", "a", text.c_str());
  EXPECT_STREQ(Store::LoadSelectedProfile(), "small");
  EXPECT_EQ(Store::LoadSelectedPeripheral("{A}"), nullptr);
  EXPECT_EQ(Store::LoadProfileInfo("t", "e", "a"), nullptr);
  EXPECT_EQ(folder().read("runtime.xml"), saved);
  Store::SaveSelectedProfile("tiny");  // still fits
  EXPECT_STREQ(Store::LoadSelectedProfile(), "tiny");
}

// The limit counts a text as the writer writes it: its bytes, and one more per line feed
// (written as CR LF); nothing else is escaped.
TEST_F(ProtocolOpenTest, TheSizeLimitCountsWhatTheWriterWrites) {
  Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  Store::SaveSelectedProfile("small");
  struct Case {
    std::string text;
    bool stored;
  };
  const Case cases[] = {
      {std::string(500, 'x'), true},
      {std::string(500, '"'), true},
      {std::string(300, '\n'), false},
      {std::string(520, 'x'), false},
  };
  for (const Case& c : cases) {
    Store::SaveSelectedProfile("small");
    // 512 bytes of markup are allowed for besides the text.
    Store::SetRuntimeFileSize(Store::kMaxRuntimeFileBytes - 1024);
    Store::SaveSelectedProfile(c.text.c_str());
    EXPECT_EQ(Store::LoadSelectedProfile() == c.text, c.stored) << c.text.size();
  }
}

// A value of 45 MiB makes a file of about 45 MiB, well within the 256 MiB limit: stored,
// saved, and read back whole by the next open.
TEST_F(ProtocolOpenTest, AValueOfFortyFiveMebibytesIsStored) {
  const std::string path = folder().file("runtime.xml");
  const std::string value(std::size_t{45} << 20, 'v');
  Store::OpenRuntimeFile(path.c_str());
  Store::BeginCall();
  Store::SaveSelectedProfile(value.c_str());
  EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_OK) << Store::LastResultText();
  Store::CloseRuntimeFile();
  Store::OpenRuntimeFile(path.c_str());
  const char* loaded = Store::LoadSelectedProfile();
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(value == loaded) << "the value read back differs";
  EXPECT_LT(std::filesystem::file_size(folder().filePath("runtime.xml")), value.size() + 1024);
  Store::CloseRuntimeFile();
}

TEST_F(ProtocolOpenTest, ReadingTellsWhyItFailed) {
  folder().write("broken.xml", "<Runtime");
  folder().write("other.xml", RuntimeFileBytes({"<Other/>"}));
  folder().write("empty.xml", "");
  std::filesystem::create_directory(folder().filePath("folder.xml"));
  struct Case {
    std::string name;
    ReadFailure failure;
  };
  const Case cases[] = {
      {"missing.xml", ReadFailure::kMissing},       {"missing/x.xml", ReadFailure::kMissing},
      {"folder.xml", ReadFailure::kNotRegularFile}, {"broken.xml", ReadFailure::kUnparseable},
      {"empty.xml", ReadFailure::kUnparseable},     {"other.xml", ReadFailure::kOtherRoot},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoreTest::ReadFailureOf(folder().file(c.name)), c.failure) << c.name;
  }
}

// Where parsing stopped counts lines and columns of the text as read, a CR LF pair one line
// end; a rejected file's bytes are kept as they were.
TEST_F(ProtocolOpenTest, ReadingSaysWhereParsingStoppedInTheFilesLines) {
  struct Case {
    std::string bytes;
    std::uint64_t line;
    std::uint64_t column;
  };
  const Case cases[] = {
      {"<Runtime>\r\n    <a>\r\n    </b>\r\n</Runtime>\r\n", 3, 8},
      {"<Runtime>\n    <a>\n    </b>\n</Runtime>\n", 3, 8},
      {"<Runtime>\r\n<a/\r\n>", 2, 4},
      {"<Runtime>\r\r\n<a/\r>", 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    folder().write("broken.xml", c.bytes);
    const Store::ReadResult read = Store::ReadRuntimeFile(folder().file("broken.xml"));
    EXPECT_EQ(read.failure, ReadFailure::kUnparseable);
    EXPECT_EQ(read.bytes, c.bytes);
    EXPECT_EQ(read.stoppedLine, c.line);
    EXPECT_EQ(read.stoppedColumn, c.column);
  }
}

// The path is made absolute once, at open: a host that changes its current folder later
// (as file dialogs do) still saves to the file it opened.
TEST_F(ProtocolOpenTest, ARelativePathKeepsNamingTheFileItNamedAtOpen) {
  TestFolder elsewhere;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder().path());
  Store::OpenRuntimeFile("runtime.xml");
  std::filesystem::current_path(elsewhere.path());
  Store::SaveSelectedProfile("p");
  std::filesystem::current_path(previous);
  EXPECT_EQ(folder().read("runtime.xml"), ProfileRuntimeFileBytes("p"));
  EXPECT_TRUE(elsewhere.entries().empty());
}

}  // namespace
}  // namespace StoreTest
