// The protocol's save on the real file system: exact bytes, no leftovers, clean failures,
// the leftovers an open removes, and the names it makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <iostream>
#include <map>
#include <memory>
#include <set>

#include "faulty_file_system.h"
#include "kavix_runtime.h"
#include "platform/file_system.h"
#include "store/call_result.h"
#include "store/protocol/protocol_steps.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "test_folder.h"

namespace {

using TestSupport::InstalledFileSystem;
using TestSupport::kDeadProcessId;
using TestSupport::readFile;
using TestSupport::TemporaryNameOf;
using TestSupport::TestFolder;
using TestSupport::writeFile;

// Saves without an open session and reduces the outcome to whether the bytes landed. An in-place
// save counts as true too, so a test that cares which way was taken must look at the outcome's
// kind instead.
bool replaceFileContents(const std::string& path, const std::string& bytes) {
  return Store::SaveFile(path, bytes).saved();
}

// Only saves made through the open remember what the open learned; a bare save learns again.
bool createFileContents(const std::string& path, const std::string& bytes) {
  // A fresh session for each call means Learn sees the folder as it is now. The && keeps Save from
  // running on a session that Learn could not fill, and the final true asks for a create, which
  // fails when the file already exists.
  Store::Protocol::Session session;
  return Store::Protocol::Learn(path, session) && Store::Protocol::Save(session, bytes, true);
}

// 131 is odd, so it shares no factor with 256 and each run of 256 bytes holds each value exactly
// once: 7, 138, 13 and so on. The 1 MiB case is 4,096 such runs.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
  return bytes;
}

struct Contents {
  const char* what;
  std::string bytes;
};

// Chosen to expose any translation or early stop: CRLF pairs, a lone LF, a lone CR and a NUL. The
// explicit length 6 is needed because a string built from the bare literal would end at the NUL,
// after "a".
const std::vector<Contents> kContents = {
    {"empty", ""},
    {"text", "<?xml version=\"1.0\"?>\r\n<Runtime/>\r\n"},
    {"NUL and lone LF bytes", std::string("a\0b\nc\r", 6)},
    {"one MiB of every byte value", pattern(1 << 20)},
};

// The plan of a save is what the save then does: a plan that says a save lands is followed
// by a save that lands, and one that says it never lands names the result the save reports.
TEST(ProtocolSave, ThePlanOfASaveIsWhatTheSaveDoes) {
  using Way = Store::SavePlan::Way;
  // make sets up the state of the path inside the case's own folder and returns the path, so the
  // plan and the save both meet the same prepared state.
  struct Case {
    const char* what;
    std::function<std::string(TestFolder&)> make;  // the path to save
    Way way;
    KavixResult result;  // of the save
  };
  const Case cases[] = {
      {"a missing file", [](TestFolder& f) { return f.file("runtime.xml"); }, Way::kReplace,
       KAVIX_RESULT_OK},
      {"a regular file",
       [](TestFolder& f) {
         f.write("runtime.xml", "<Runtime/>");
         return f.file("runtime.xml");
       },
       Way::kReplace, KAVIX_RESULT_OK},
      {"a folder",
       [](TestFolder& f) {
         std::filesystem::create_directory(f.filePath("runtime.xml"));
         return f.file("runtime.xml");
       },
       Way::kNever, KAVIX_RESULT_NOT_A_FILE},
      {"a missing folder", [](TestFolder& f) { return f.file("nowhere/runtime.xml"); }, Way::kNever,
       KAVIX_RESULT_NO_FOLDER},
      {"a file over the size limit",
       [](TestFolder& f) {
         f.write("runtime.xml", "<Runtime/>");
         // Grows the file to one byte past the limit without composing content, so only its size
         // can be the reason for the refusal.
         std::filesystem::resize_file(f.filePath("runtime.xml"), Store::kMaxRuntimeFileBytes + 1);
         return f.file("runtime.xml");
       },
       Way::kNever, KAVIX_RESULT_TOO_LARGE},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    const std::string path = c.make(folder);
    // The plan must be taken before the save, because a save that lands changes the very state the
    // plan describes.
    const Store::SavePlan plan = Store::PlanSave(path);
    EXPECT_EQ(plan.way, c.way) << c.what;
    const Store::FileOutcome saved = Store::SaveFile(path, "<Runtime/>");
    EXPECT_EQ(saved.saved(), c.way != Way::kNever) << c.what;
    EXPECT_EQ(Store::ResultOf(saved), c.result) << c.what;
    // The refusal is compared only for a plan of kNever; for the other cases c.result describes
    // the save alone.
    if (c.way == Way::kNever) {
      EXPECT_EQ(Store::ResultOf(plan.refusal), c.result) << c.what;
    }
  }
}

// The file system of a process whose file size limit (RLIMIT_FSIZE) is 1,024 bytes.
class SmallFileSizeLimit : public Platform::FileSystem {
 public:
  // The 10-byte document already in the folder fits under this limit, while the 3,047-byte one the
  // test saves does not.
  std::uint64_t fileSizeLimit() override { return 1024; }
};

// The file system where the file's owner and access list cannot be given to a temporary.
class NoAccessCopy : public Platform::FileSystem {
 public:
  // Reports failure without touching the handle or calling the base class, so a replacement could
  // not carry the old file's access and the save has to fall back to writing in place.
  bool copyAccess(const std::string&, const Platform::FileInfo&, Platform::FileHandle) override {
    return false;
  }
};

// What check prints of a save is what the save then does, in the cases where only trying can
// tell (a refused rename, an access list that cannot be copied: the plan names the in-place
// fallback it does not rule out) and where the save's own decision refuses (the process's
// file size limit, a folder at the path).
TEST(ProtocolSave, TheCheckOfASaveMatchesWhatTheSaveThenDoes) {
  using Way = Store::SavePlan::Way;
  using Kind = Store::FileOutcome::Kind;
  // files is a factory rather than an object, so each case builds its own file system and a faulty
  // one carries no state into the next case.
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Platform::FileSystem>()> files;
    bool folderAtPath;
    Way way;
    Kind saved;
    KavixResult result;
  };
  const Case cases[] = {
      {"the file size limit", [] { return std::make_unique<SmallFileSizeLimit>(); }, false,
       Way::kNever, Kind::kFailed, KAVIX_RESULT_FILE_SIZE_LIMIT},
      {"a failed access copy", [] { return std::make_unique<NoAccessCopy>(); }, false,
       Way::kReplace, Kind::kSavedInPlace, KAVIX_RESULT_SAVED_IN_PLACE},
      {"a refused rename",
       [] {
         return std::make_unique<TestSupport::FaultyFileSystem>(
             std::set<TestSupport::FileOperation>{TestSupport::FileOperation::kReplace}, true);
       },
       false, Way::kReplace, Kind::kSavedInPlace, KAVIX_RESULT_SAVED_IN_PLACE},
      {"a folder at the path", [] { return std::make_unique<Platform::FileSystem>(); }, true,
       Way::kNever, Kind::kNotAFile, KAVIX_RESULT_NOT_A_FILE},
  };
  // 34 bytes before the value, 3,000 in it and 13 after make 3,047 bytes, well over the 1,024 of
  // the size limit case.
  const std::string bytes =
      "<Runtime><selected_profile value=\"" + std::string(3000, 'p') + "\"/></Runtime>";
  for (const Case& c : cases) {
    TestFolder folder;
    if (c.folderAtPath) {
      std::filesystem::create_directory(folder.filePath("runtime.xml"));
    } else {
      folder.write("runtime.xml", "<Runtime/>");
    }
    const std::string path = folder.file("runtime.xml");
    const std::unique_ptr<Platform::FileSystem> files = c.files();
    // Installed after the folder is prepared, so the setup meets no faults, and before the plan,
    // so plan and save see the same file system. It is declared after files and is therefore
    // destroyed first, while the object it refers to still lives.
    InstalledFileSystem installed(*files);
    // The size is passed because the file size limit can only be weighed against the number of
    // bytes to be written.
    const Store::SavePlan plan = Store::PlanSave(path, bytes.size());
    EXPECT_EQ(plan.way, c.way) << c.what;
    const Store::FileOutcome saved = Store::SaveFile(path, bytes);
    EXPECT_EQ(saved.kind, c.saved) << c.what;
    EXPECT_EQ(Store::ResultOf(saved), c.result) << c.what;
    if (plan.way == Way::kNever) {
      EXPECT_EQ(Store::ResultOf(plan.refusal), Store::ResultOf(saved)) << c.what;
      // A refused plan reports exists as false even in the size limit case, where a regular
      // runtime.xml is there. Read the field only when the plan does not refuse.
      EXPECT_FALSE(plan.exists) << c.what;
    } else {
      EXPECT_TRUE(saved.saved()) << c.what;
      // The plan stays kReplace for the failed access copy and the refused rename, although both
      // end in place; what it promises there is that the save lands.
      EXPECT_TRUE(plan.exists && plan.writable && plan.newFiles) << c.what;
    }
  }
}

TEST(ProtocolSave, ASaveWritesExactBytesAndLeavesNoOtherFile) {
  for (const Contents& c : kContents) {
    TestFolder folder;
    const std::string file = folder.file("settings.xml");
    EXPECT_TRUE(replaceFileContents(file, c.bytes)) << c.what;
    EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), c.bytes) << c.what;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"}) << c.what;
  }
}

// Runs all 16 pairs of old and new content. Pairs such as one MiB over to empty would show a tail
// of old bytes if a write did not cut the file to its new length.
TEST(ProtocolSave, ASaveOverAnyContentLeavesExactlyTheNewBytes) {
  int saves = 0;
  for (const Contents& old : kContents) {
    for (const Contents& next : kContents) {
      TestFolder folder;
      const std::string file = folder.file("settings.xml");
      ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), old.bytes));
      EXPECT_TRUE(replaceFileContents(file, next.bytes)) << old.what << " -> " << next.what;
      EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), next.bytes)
          << old.what << " -> " << next.what;
      EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
      ++saves;
    }
  }
  std::cout << "replaced " << saves << " files, no temporary file left\n";
}

TEST(ProtocolSave, ARelativePathIsTakenAgainstTheCurrentFolder) {
  TestFolder folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back before the checks and
  // before the test folder goes out of scope.
  std::filesystem::current_path(folder.path());
  // The first save finds no file and the second finds the one just made, so both paths are tried
  // with a relative name.
  const bool created = replaceFileContents("relative.xml", "one");
  const bool replaced = replaceFileContents("relative.xml", "two");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(created);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(folder.read("relative.xml"), "two");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"relative.xml"});
}

TEST(ProtocolOpen, AnOpenRemovesOnlyThisNamespacesDeadProcessesLeftovers) {
  TestFolder folder;
  const std::string own = std::to_string(Platform::fileSystem().processId());
  const std::string dead = std::to_string(kDeadProcessId);
  // removed is the expected verdict: true for a leftover that the open must delete, false for a
  // name it must leave alone.
  struct Entry {
    std::string name;
    bool removed;
  };
  // The kept names each break one condition. The token must be 16 hexadecimal digits, so one
  // ending in "g" and one of 15 digits are kept, as are a name with a suffix after ".tmp" and one
  // with an "x" before the process number. Process number 0 counts as dead.
  std::vector<Entry> entries = {
      {TemporaryNameOf("settings.xml", kDeadProcessId), true},
      {TemporaryNameOf("settings.xml", 0, "fedcba9876543210"), true},
      // This process saves nothing while it opens: its own leftover goes too.
      {TemporaryNameOf("settings.xml", Platform::fileSystem().processId()), true},
      {"settings.xml." + dead + ".00000000.0123456789abcdef.tmp", false},  // made elsewhere
      {TemporaryNameOf("other.xml", kDeadProcessId), false},               // another file's
      {"settings.xml." + dead + ".0123456789abcdef.tmp", false},           // no namespace: not ours
      {TemporaryNameOf("settings.xml", kDeadProcessId, "0123456789abcdeg"), false},
      {TemporaryNameOf("settings.xml", kDeadProcessId, "0123456789abcde"), false},
      {TemporaryNameOf("settings.xml", kDeadProcessId) + ".bak", false},
      {"settings.xml.x" + TemporaryNameOf("", kDeadProcessId).substr(1), false},
  };
#ifndef _WIN32
  entries.push_back({TemporaryNameOf("settings.xml", 1), false});  // init is always alive
#endif
  const std::string file = folder.file("settings.xml");
  ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), "<Runtime/>"));
  for (const Entry& e : entries) folder.write(e.name, "leftover");

  // The open does the removing; the save that follows checks that a working session adds no
  // leftover of its own to the final count.
  Store::OpenRuntimeFile(file.c_str());
  Store::SaveSelectedProfile("p");
  Store::CloseRuntimeFile();
  std::size_t removed = 0;
  for (const Entry& e : entries) {
    EXPECT_EQ(std::filesystem::exists(TestSupport::fromUtf8(folder.file(e.name))), !e.removed)
        << e.name;
    removed += e.removed ? 1 : 0;
  }
  // The 1 is settings.xml itself. Off Windows there are 11 entries, 3 of them removed, so 9 files
  // must remain; on Windows, without the init entry, it is 8.
  EXPECT_EQ(folder.entries().size(), 1 + entries.size() - removed);
  std::cout << "leftovers: " << removed << " removed, " << entries.size() - removed << " kept\n";
}

TEST(ProtocolSave, ASaveWhereNoFileCanBeFailsAndMakesNothing) {
  TestFolder folder;
  const std::filesystem::path inTheWay = folder.path() / "settings.xml";
  std::filesystem::create_directory(inTheWay);
  // A file inside the folder shows that the refused saves neither emptied nor replaced it.
  folder.write("settings.xml/inside.txt", "kept");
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
  EXPECT_EQ(folder.read("settings.xml/inside.txt"), "kept");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
  // A save does not create the parent folders that its path lacks.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

}  // namespace

namespace {

TEST(ProtocolCreate, ACreateMakesAMissingFileAndNeverReplacesOne) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  EXPECT_TRUE(createFileContents(file, "first"));
  EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), "first");
  // The refusal must also leave the first content untouched, and the listing below shows that no
  // temporary of the refused create stays behind.
  EXPECT_FALSE(createFileContents(file, "second"));
  EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), "first");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
  EXPECT_FALSE(createFileContents(std::string(), "x"));
}

TEST(ProtocolCreate, AFileThatAnotherProcessMakesWhileTheCreateWritesIsKept) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  // The callback plays the other process by writing the file during the create. An ASSERT inside
  // it leaves only the lambda, not the test, so the content check at the end is what proves the
  // file was written.
  TestSupport::RacingFileSystem racing(
      [&] { ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), "theirs")); });
  bool created = false;
  {
    // The inner block ends the installation before the checks, which then run on the usual file
    // system; created is declared outside so that it survives the block.
    InstalledFileSystem installed(racing);
    created = createFileContents(file, "ours");
  }
  EXPECT_FALSE(created);
  EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), "theirs");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
}

TEST(ProtocolFiles, FindProtocolFilesTellsLeftoversFromSavesInProgress) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  const std::string dead = TemporaryNameOf("settings.xml", kDeadProcessId);
  // Uses this test's own process number, which is certain to be alive, and a different token from
  // the dead one.
  const std::string live =
      TemporaryNameOf("settings.xml", Platform::fileSystem().processId(), "fedcba9876543210");
  const std::string elsewhere = "settings.xml.12.00000000.0123456789abcdef.tmp";
  // settings.xml is never written in this test: the search works from the names beside the path
  // and does not need the file itself.
  EXPECT_TRUE(Store::FindProtocolFiles(file).empty());
  // Five files are written but four are expected, since the last belongs to other.xml.
  for (const std::string& name : {dead, live, elsewhere, std::string("settings.xml.bad"),
                                  TemporaryNameOf("other.xml", kDeadProcessId)}) {
    folder.write(name, "x");
  }
  std::map<std::string, Store::ProtocolFile> found;
  for (const Store::ProtocolFile& f : Store::FindProtocolFiles(file)) {
    // Keys each result by its bare file name, cutting after the last separator of either kind so
    // the lookup works on Windows and elsewhere.
    found[f.path.substr(f.path.find_last_of("/\\") + 1)] = f;
  }
  // Has to be an ASSERT before the lookups: operator[] on a missing name would insert a default
  // entry and the checks below would judge that instead.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found["settings.xml.bad"].kind, Store::ProtocolFile::Kind::kRejectedCopy);
  EXPECT_EQ(found[dead].kind, Store::ProtocolFile::Kind::kTemporary);
  EXPECT_EQ(found[dead].processId, kDeadProcessId);
  EXPECT_TRUE(found[dead].sameNamespace);
  EXPECT_FALSE(found[dead].alive);
  EXPECT_TRUE(found[live].sameNamespace);
  EXPECT_TRUE(found[live].alive);
  EXPECT_EQ(found[elsewhere].processId, 12u);
  EXPECT_FALSE(found[elsewhere].sameNamespace);
  // A process number from another namespace says nothing about processes here, so such a file is
  // reported as alive and kept.
  EXPECT_TRUE(found[elsewhere].alive);  // never judged dead
}

// The real file system, noting the mode of each temporary file as it was created.
class ModeWatchingFileSystem : public Platform::FileSystem {
 public:
  bool copyAccess(const std::string& model, const Platform::FileInfo& wanted,
                  Platform::FileHandle file) override {
    // The mode is noted before the base call, because that call is what changes it. Noting it
    // afterwards would record the final permissions and miss the moment the test is about.
    createdModes.push_back(modeOfHandle(file));
    return FileSystem::copyAccess(model, wanted, file);
  }
  bool setMode(Platform::FileHandle file, std::uint32_t mode) override {
    createdModes.push_back(modeOfHandle(file));
    return FileSystem::setMode(file, mode);
  }
  // In order of the calls, one entry for each copyAccess or setMode that comes through these
  // overrides.
  std::vector<unsigned> createdModes;

 private:
  static unsigned modeOfHandle(Platform::FileHandle file);
};

#ifdef _WIN32
// Windows has no such mode bits, so the expected value is returned and the test there checks only
// how many times access was set.
unsigned ModeWatchingFileSystem::modeOfHandle(Platform::FileHandle) {
  return 0600;
}
#else
unsigned ModeWatchingFileSystem::modeOfHandle(Platform::FileHandle file) {
  struct stat info {};
  // The mask drops the file type, so 0100600 becomes 0600. A failed fstat gives 07777, which
  // cannot equal the expected mode and so fails the test rather than hiding the error.
  return ::fstat(static_cast<int>(file), &info) == 0 ? info.st_mode & 07777 : 07777;
}
#endif

TEST(ProtocolSave, NoOtherUserCanOpenTheTemporaryBeforeItHasItsPermissions) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  ModeWatchingFileSystem watching;
  {
    InstalledFileSystem installed(watching);
    // The create has no existing file to take permissions from, while the save after it does; both
    // must start from a private temporary.
    EXPECT_TRUE(createFileContents(file, "first"));
    EXPECT_TRUE(replaceFileContents(file, "second"));
  }
  // Exactly two entries, one for each save: an extra or missing access step fails the test as
  // surely as a wider mode does.
  EXPECT_EQ(watching.createdModes, (std::vector<unsigned>{0600, 0600}));
}

}  // namespace
