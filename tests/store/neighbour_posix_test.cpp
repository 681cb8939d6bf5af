// What a neighbour in the runtime file's folder can do on POSIX, as the host's user and
// another user who may create files there meet it: a file planted at the runtime path in a
// sticky world-writable folder, a look at the path that fails, entries planted with a temporary's
// name, the umask where /proc cannot tell it, and a file size limit below the document. The
// tests run as root; the other users' cases run in a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "read_failure.h"
#include "run_as_user.h"
#include "runtime_file.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"

namespace StoreTest {

using TestSupport::ChildResult;
using TestSupport::kHostUser;
using TestSupport::kOtherUser;
using TestSupport::RunInChild;

namespace {

namespace fs = std::filesystem;

// The user whose folder a sticky world-writable folder is: neither the host nor the planter.
constexpr uid_t kFolderOwner = 1600;

const std::string kPlanted = ProfileRuntimeFileBytes("planted");

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

void Own(const std::string& path, uid_t user, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path;
  if (!fs::is_symlink(path)) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
}

class NeighbourTest : public ::testing::Test {
 protected:
  void TearDown() override { Store::CloseRuntimeFile(); }
  std::string Path(const std::string& name) const { return folder_.file(name); }
  TestFolder folder_;
};

// ---- Another user's file at the runtime path ----

struct PlantedFileCase {
  const char* what;
  mode_t folderMode;
  uid_t fileOwner;
  bool used;  // whether the host reads the file and its stores land in it
};

// The host (kHostUser) opens a file that someone else made before its first use: only in a
// sticky world-writable folder, and only when neither the host nor the folder's owner owns
// it, is the file never read and never written.
TEST_F(NeighbourTest, AnotherUsersFileInAStickySharedFolderIsNeverReadNorWritten) {
  const PlantedFileCase cases[] = {
      {"another user's file, sticky world-writable folder", 01777, kOtherUser.uid, false},
      {"the host's own file, sticky world-writable folder", 01777, kHostUser.uid, true},
      {"the folder owner's file, sticky world-writable folder", 01777, kFolderOwner, true},
      {"another user's file, world-writable folder without the sticky bit", 0777, kOtherUser.uid,
       true},
  };
  for (const PlantedFileCase& test : cases) {
    TestFolder folder;
    ASSERT_EQ(::chown(folder.path().c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), test.folderMode), 0);
    folder.write("runtime.xml", kPlanted);
    Own(folder.file("runtime.xml"), test.fileOwner, 0666);
    const std::string path = folder.file("runtime.xml");
    const ChildResult result = RunInChild(
        [&] {
          Store::OpenRuntimeFile(path.c_str());
          const char* profile = Store::LoadSelectedProfile();
          const bool read = profile != nullptr && std::string(profile) == "planted";
          Store::SaveSystemID("host secret");
          Store::CloseRuntimeFile();
          return read == test.used;
        },
        kHostUser);
    if (result == ChildResult::kSetupFailed) GTEST_SKIP() << "no child could run as the host";
    EXPECT_EQ(result, ChildResult::kSucceeded) << test.what;
    const std::string bytes = folder.read("runtime.xml").value_or("");
    EXPECT_EQ(bytes.find("host secret") != std::string::npos, test.used) << test.what;
    if (!test.used) {
      EXPECT_EQ(bytes, kPlanted) << test.what;
      EXPECT_EQ(StatusOf(path).st_uid, test.fileOwner) << test.what;
      EXPECT_EQ(ReadFailureOf(path), Store::ReadFailure::kNotTrusted) << test.what;
    }
  }
}

// Through the host's own link, the folder that counts is the one of the file it leads to.
TEST_F(NeighbourTest, AnotherUsersFileAtTheEndOfALinkInAStickySharedFolderIsNeverUsed) {
  const fs::path shared = folder_.filePath("shared");
  fs::create_directory(shared);
  ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string planted = Path("shared/runtime.xml");
  folder_.write("shared/runtime.xml", kPlanted);
  Own(planted, kOtherUser.uid, 0666);
  fs::create_symlink(planted, folder_.filePath("runtime.xml"));

  Store::OpenRuntimeFile(Path("runtime.xml").c_str());
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  EXPECT_EQ(Store::LoadSelectedProfile(), nullptr);
  Store::SaveSelectedProfile("host");
  EXPECT_STREQ(Store::LoadSelectedProfile(), "host");
  Store::CloseRuntimeFile();
  EXPECT_EQ(folder_.read("shared/runtime.xml"), kPlanted);
  EXPECT_TRUE(fs::is_symlink(folder_.filePath("runtime.xml")));
  EXPECT_EQ(ReadFailureOf(Path("runtime.xml")), Store::ReadFailure::kNotTrusted);
  EXPECT_FALSE(Store::PlanSave(Path("runtime.xml")).located);
}

// ---- A look at the path that fails ----

// The real file system, except that every lstat of one path fails with `error` while armed.
class FailingLookFileSystem : public Platform::FileSystem {
 public:
  FailingLookFileSystem(std::string path, Platform::FileError error)
      : path_(std::move(path)), error_(error) {}
  bool armed = false;
  Platform::FileInfo info(const std::string& path, bool followLinks) override {
    if (armed && !followLinks && path == path_) {
      Platform::FileInfo failed;
      failed.error = error_;
      return failed;
    }
    return Platform::FileSystem::info(path, followLinks);
  }
  using Platform::FileSystem::info;

 private:
  std::string path_;
  Platform::FileError error_;
};

// An I/O error, a refused search or a stale handle at the look says nothing about the file:
// every store while it lasts leaves the file as it was (its bytes, its mode) and no
// temporary behind. An open whose look fails reads the path as named, and its stores land
// once a look succeeds again.
TEST_F(NeighbourTest, AStoreWhoseLookAtThePathFailsLeavesTheFileAsItWas) {
  const std::string original = ProfileRuntimeFileBytes("kept");
  for (const bool fromTheOpen : {false, true}) {
    for (const Platform::FileError error :
         {Platform::FileError::kOther, Platform::FileError::kNoPermission}) {
      const std::string what = std::string(fromTheOpen ? "from the open, " : "after the open, ") +
                               std::to_string(static_cast<int>(error));
      TestFolder folder;
      const std::string path = folder.file("runtime.xml");
      folder.write("runtime.xml", original);
      ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
      FailingLookFileSystem files(path, error);
      TestSupport::InstalledFileSystem installed(files);
      files.armed = fromTheOpen;
      Store::OpenRuntimeFile(path.c_str());
      EXPECT_STREQ(Store::LoadSelectedProfile(), "kept") << what;
      files.armed = true;
      Store::SaveSelectedProfile("new");
      EXPECT_STREQ(Store::LoadSelectedProfile(), "new") << what;
      EXPECT_EQ(folder.read("runtime.xml"), original) << what;
      EXPECT_EQ(StatusOf(path).st_mode & 07777, 0640u) << what;
      EXPECT_EQ(folder.entries(), std::vector<std::string>{"runtime.xml"}) << what;
      files.armed = false;
      Store::SaveSystemID("later");
      Store::CloseRuntimeFile();
      const std::string bytes = folder.read("runtime.xml").value_or("");
      EXPECT_NE(bytes.find("value=\"new\""), std::string::npos) << what << bytes;
      EXPECT_NE(bytes.find("value=\"later\""), std::string::npos) << what << bytes;
      EXPECT_EQ(StatusOf(path).st_mode & 07777, 0640u) << what;
    }
  }
}

// ---- Entries planted with a temporary's name ----

// `name` with its namespace field replaced: a temporary of another machine or container.
std::string OfAnotherNamespace(const std::string& name) {
  const std::size_t end = name.rfind('.', name.rfind('.') - 1);
  const std::size_t begin = name.rfind('.', end - 1) + 1;
  std::string other = name;
  other[begin] = other[begin] == '0' ? '1' : '0';
  return other;
}

enum class Planted { kOthersFile, kFolder, kFifo };

struct PlantedNameCase {
  const char* what;
  Planted kind;
  std::string name;
};

void Plant(const TestFolder& folder, const PlantedNameCase& test) {
  const std::string path = folder.file(test.name);
  switch (test.kind) {
    case Planted::kOthersFile:
      folder.write(test.name, ProfileRuntimeFileBytes("planted"));
      Own(path, kOtherUser.uid, 0644);
      break;
    case Planted::kFolder:
      fs::create_directory(path);
      Own(path, kOtherUser.uid, 0755);
      break;
    case Planted::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      Own(path, kOtherUser.uid, 0644);
      break;
  }
}

std::vector<PlantedNameCase> PlantedNameCases() {
  using TestSupport::kDeadProcessId;
  using TestSupport::TemporaryNameOf;
  const std::string live = TemporaryNameOf("runtime.xml", 1);
  return {
      {"another user's file, live process", Planted::kOthersFile, live},
      {"another user's file, dead process", Planted::kOthersFile,
       TemporaryNameOf("runtime.xml", kDeadProcessId)},
      {"another user's file, another namespace", Planted::kOthersFile, OfAnotherNamespace(live)},
      {"a folder, live process", Planted::kFolder, live},
      {"a FIFO, live process", Planted::kFifo, live},
  };
}

// Beside a missing file none of them makes the open wait, and none is removed or adopted.
TEST_F(NeighbourTest, APlantedTemporaryNameBesideAMissingFileIsNeverWaitedForNorRemoved) {
  for (const PlantedNameCase& test : PlantedNameCases()) {
    TestFolder folder;
    Plant(folder, test);
    TestSupport::CountingFileSystem files;
    TestSupport::InstalledFileSystem installed(files);
    Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
    EXPECT_EQ(files.pauses, 0) << test.what;
    EXPECT_EQ(Store::LoadSelectedProfile(), nullptr) << test.what;
    Store::CloseRuntimeFile();
    EXPECT_EQ(folder.read("runtime.xml"), FreshRuntimeFileBytes()) << test.what;
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder.filePath(test.name)))) << test.what;
  }
}

// Beside an unparseable file none of them stops the .bad copy or makes the open wait.
TEST_F(NeighbourTest, APlantedTemporaryNameBesideAnUnparseableFileNeverStopsTheBadCopy) {
  for (const PlantedNameCase& test : PlantedNameCases()) {
    TestFolder folder;
    folder.write("runtime.xml", "<Runtime");
    Plant(folder, test);
    TestSupport::CountingFileSystem files;
    TestSupport::InstalledFileSystem installed(files);
    Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
    EXPECT_LE(files.pauses, 1) << test.what;  // one more read finds the same bytes
    Store::CloseRuntimeFile();
    EXPECT_EQ(folder.read("runtime.xml.bad"), "<Runtime") << test.what;
    EXPECT_EQ(folder.read("runtime.xml"), FreshRuntimeFileBytes()) << test.what;
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder.filePath(test.name)))) << test.what;
  }
}

// The host's own temporary of a live process is a save in progress: the open waits for it,
// and the tool's listing shows it, while a planted one is not listed at all.
TEST_F(NeighbourTest, OnlyTheHostsOwnTemporaryOfALiveProcessCountsAsASaveInProgress) {
  const std::string own = TestSupport::TemporaryNameOf("runtime.xml", 1, "00000000000000aa");
  const std::string planted = TestSupport::TemporaryNameOf("runtime.xml", 1, "00000000000000bb");
  folder_.write(own, "");
  folder_.write(planted, "");
  Own(Path(planted), kOtherUser.uid, 0644);
  const std::vector<Store::ProtocolFile> listed = Store::FindProtocolFiles(Path("runtime.xml"));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path, Path(own));
  EXPECT_TRUE(listed[0].alive);
  TestSupport::CountingFileSystem files;
  TestSupport::InstalledFileSystem installed(files);
  Store::OpenRuntimeFile(Path("runtime.xml").c_str());
  EXPECT_GT(files.pauses, 1);
}

// ---- The umask where /proc cannot tell it ----

enum class HiddenProc { kNoProc, kNoFreeDescriptor };

// The sanitizers' runtime needs descriptors of its own to check memory (it would report
// errors that are not there while every descriptor is taken).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// In a child: hides what /proc tells of the process (in a mount namespace of its own, an
// empty file over /proc/self/status; the rest of /proc stays for the sanitizers' runtime)
// or takes every descriptor while the store opens a missing file, then stores once with
// descriptors free again.
bool StoreWithoutProc(HiddenProc how, mode_t mask, const std::string& path) {
  ::umask(mask);
  if (how == HiddenProc::kNoProc) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("/dev/null", "/proc/self/status", nullptr, MS_BIND, nullptr) != 0) {
      std::_Exit(77);
    }
    Store::OpenRuntimeFile(path.c_str());
  } else {
    const rlimit few{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) std::_Exit(77);
    std::vector<int> taken;
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) taken.push_back(fd);
    Store::OpenRuntimeFile(path.c_str());
    for (const int fd : taken) ::close(fd);
  }
  Store::SaveSelectedProfile("p");
  Store::CloseRuntimeFile();
  return true;
}

TEST_F(NeighbourTest, NewFilesHonourTheUmaskWhenProcCannotTellIt) {
  for (const HiddenProc how : {HiddenProc::kNoProc, HiddenProc::kNoFreeDescriptor}) {
    if (how == HiddenProc::kNoFreeDescriptor && kSanitized) {
      std::printf("sanitized build: the case without a free descriptor is left out\n");
      continue;
    }
    for (const mode_t mask : {mode_t{077}, mode_t{027}, mode_t{022}}) {
      TestFolder folder;
      const std::string path = folder.file("runtime.xml");
      const ChildResult result = RunInChild([&] { return StoreWithoutProc(how, mask, path); });
      if (result == ChildResult::kCrashed && how == HiddenProc::kNoProc && !fs::exists(path)) {
        std::printf("no mount namespace here: the case without /proc is left out\n");
        continue;
      }
      const char* what = how == HiddenProc::kNoProc ? "no /proc" : "no free descriptor";
      ASSERT_EQ(result, ChildResult::kSucceeded) << what;
      const mode_t mode = StatusOf(path).st_mode & 07777;
      const mode_t allowed = 0666 & ~mask;
      EXPECT_EQ(mode & ~allowed, 0u) << what << std::oct << ", umask " << mask << ", mode " << mode;
      EXPECT_NE(mode & 0600, 0u) << what << std::oct << ", mode " << mode;
    }
  }
}

// ---- A file size limit below the document ----

bool SigxfszIsDefault() {
  struct sigaction action {};
  return ::sigaction(SIGXFSZ, nullptr, &action) == 0 && action.sa_handler == SIG_DFL;
}

void LimitFileSize(rlim_t bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A store whose document passes the limit is refused: the host lives on, the old file stays
// whole, no temporary is left, and SIGXFSZ is still the default (nothing was caught).
TEST_F(NeighbourTest, AStorePastTheFileSizeLimitIsRefusedAndTheHostLivesOn) {
  const std::string original = ProfileRuntimeFileBytes("small");
  folder_.write("runtime.xml", original);
  const std::string path = Path("runtime.xml");
  const ChildResult result = RunInChild([&] {
    LimitFileSize(1024);
    Store::OpenRuntimeFile(path.c_str());
    Store::SaveSelectedProfile(std::string(4096, 'x').c_str());
    const bool stored = Store::LoadSelectedProfile() != nullptr;
    Store::SaveSelectedProfile("fits");
    Store::CloseRuntimeFile();
    return stored && SigxfszIsDefault();
  });
  EXPECT_EQ(result, ChildResult::kSucceeded);
  const std::string bytes = folder_.read("runtime.xml").value_or("");
  EXPECT_NE(bytes.find("value=\"fits\""), std::string::npos) << bytes;
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
}

// An open never writes past the limit either: not the .bad copy of an unreadable file (which
// then stays as it is, whatever the open's stores), not a fresh file where none stands.
TEST_F(NeighbourTest, AnOpenNeverWritesAFilePastTheFileSizeLimit) {
  const std::string unreadable = "<Runtime>" + std::string(4096, ' ');
  for (const bool missing : {false, true}) {
    TestFolder folder;
    if (!missing) folder.write("runtime.xml", unreadable);
    const std::string path = folder.file("runtime.xml");
    const ChildResult result = RunInChild([&] {
      LimitFileSize(missing ? 16 : 1024);
      Store::OpenRuntimeFile(path.c_str());
      // A small document fits, but never replaces an unreadable file that kept no copy.
      if (!missing) Store::SaveSelectedProfile("fits");
      Store::CloseRuntimeFile();
      return SigxfszIsDefault();
    });
    EXPECT_EQ(result, ChildResult::kSucceeded) << missing;
    if (missing) {
      EXPECT_TRUE(folder.entries().empty());
    } else {
      EXPECT_EQ(folder.read("runtime.xml"), unreadable);
      EXPECT_EQ(folder.entries(), std::vector<std::string>{"runtime.xml"});
    }
  }
}

}  // namespace
}  // namespace StoreTest
