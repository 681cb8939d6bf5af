// What a process learns of other processes' saves of its runtime file: whether the file
// changed (KavixRuntimeFileChanged), the reload, the unsaved stores that a reread applies
// again, the sharing modes and the lock file's rules. The other process is played by the
// test writing the file as another program would (a replace, an in-place write, a removal).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "faulty_file_system.h"
#include "kavix_runtime.h"
#include "platform/file_system.h"
#include "store/call_result.h"
#include "store/store_calls.h"
#include "store_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run_as_user.h"
#endif

namespace StoreTest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "runtime.xml";

// Another program's save: a new file renamed over the runtime file.
void ReplaceWith(const TestFolder& folder, const std::string& profile) {
  folder.write("other.tmp", ProfileRuntimeFileBytes(profile));
  fs::rename(folder.filePath("other.tmp"), folder.filePath(kName));
}

// Another program's save in place, of a different size.
void WriteInPlace(const TestFolder& folder, const std::string& profile) {
  std::ofstream(folder.filePath(kName), std::ios::binary | std::ios::trunc)
      << ProfileRuntimeFileBytes(profile);
}

class SharingTest : public StoreFileTest {
 protected:
  void TearDown() override {
    Store::SetSharing(KAVIX_SHARING_LAST_WRITER);
    StoreFileTest::TearDown();
  }
  void replaceWith(const std::string& profile) const { ReplaceWith(folder(), profile); }
  static int result() { return Store::LastResult(); }
  static std::string profile() {
    const char* text = Store::LoadSelectedProfile();
    return text == nullptr ? std::string("<none>") : std::string(text);
  }
};

TEST_F(SharingTest, ChangedAnswersEachKindOfChangeAndNothingElse) {
  struct Case {
    const char* what;
    bool fileAtOpen;
    void (*change)(const TestFolder&);
    bool changed;
  };
  const Case cases[] = {
      {"nothing happened", true, [](const TestFolder&) {}, false},
      {"another program saved in place", true,
       [](const TestFolder& f) { WriteInPlace(f, "Music, saved in place"); }, true},
      {"another program replaced the file", true,
       [](const TestFolder& f) { ReplaceWith(f, "Movie"); }, true},
      {"the file was removed", true, [](const TestFolder& f) { fs::remove(f.filePath(kName)); },
       true},
      {"a file was made where there was none", false,
       [](const TestFolder& f) { WriteInPlace(f, "Game"); }, true},
      // The same bytes, touched: a new modification time is a change (answering 1 is the
      // safe side: a reload then reads the same settings).
      {"a touch that keeps the bytes", true,
       [](const TestFolder& f) {
         fs::last_write_time(f.filePath(kName),
                             fs::last_write_time(f.filePath(kName)) + std::chrono::seconds(5));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder().filePath(kFileName));
    // A missing folder: what the open finds is nothing, as for a missing file.
    const std::string name = c.fileAtOpen ? kFileName : "missing/runtime.xml";
    if (c.fileAtOpen) folder().write(kFileName, ProfileRuntimeFileBytes("Speech"));
    if (!c.fileAtOpen) fs::remove_all(folder().filePath("missing"));
    Store::OpenRuntimeFile(path(name).c_str());
    EXPECT_FALSE(Store::RuntimeFileChanged());
    if (!c.fileAtOpen) {
      fs::create_directory(folder().filePath("missing"));
      folder().write(name, ProfileRuntimeFileBytes("Game"));
    } else {
      c.change(folder());
    }
    Store::BeginCall();
    EXPECT_EQ(Store::RuntimeFileChanged(), c.changed);
    EXPECT_EQ(result(), KAVIX_RESULT_OK) << "the question changed the last result";
    Store::CloseRuntimeFile();
    EXPECT_FALSE(Store::RuntimeFileChanged()) << "no document is open";
  }
}

TEST_F(SharingTest, ASaveOrReadOfThisProcessIsNoChange) {
  folder().write(kFileName, ProfileRuntimeFileBytes("Speech"));
  open();
  Store::SaveSelectedProfile("Music");
  EXPECT_EQ(result(), KAVIX_RESULT_OK) << Store::LastResultText();
  EXPECT_FALSE(Store::RuntimeFileChanged());
  replaceWith("Movie");
  Store::BeginCall();
  Store::ReloadRuntimeFile();
  EXPECT_EQ(result(), KAVIX_RESULT_RELOADED);
  EXPECT_EQ(profile(), "Movie");
  EXPECT_FALSE(Store::RuntimeFileChanged());
  Store::BeginCall();
  Store::ReloadRuntimeFile();
  EXPECT_EQ(result(), KAVIX_RESULT_OK) << "nothing changed: nothing to do";
}

TEST_F(SharingTest, ALastWriterStoreReportsTheChangesItReplaced) {
  folder().write(kFileName, ProfileRuntimeFileBytes("Speech"));
  open();
  replaceWith("Movie");
  Store::BeginCall();
  Store::SaveSystemID("id");
  EXPECT_EQ(result(), KAVIX_RESULT_REPLACED_CHANGES) << Store::LastResultText();
  EXPECT_EQ(profile(), "Speech") << "the last writer saved its own document";
  Store::BeginCall();
  Store::SaveSystemID("id2");
  EXPECT_EQ(result(), KAVIX_RESULT_OK) << "nothing saved in between";
}

TEST_F(SharingTest, AMergingStoreKeepsAnotherProcesssSettings) {
  folder().write(kFileName, ProfileRuntimeFileBytes("Speech"));
  Store::SetSharing(KAVIX_SHARING_MERGE);
  open();
  Store::SaveSelectedPeripheral("{guid}", "first.tun");
  replaceWith("Movie");  // holds no endpoint
  Store::BeginCall();
  Store::SaveSystemID("id");
  EXPECT_EQ(result(), KAVIX_RESULT_MERGED) << Store::LastResultText();
  EXPECT_EQ(profile(), "Movie");
  // This process's own earlier store was saved before: the other process's file replaced
  // it, and a merge keeps what the file holds.
  EXPECT_EQ(Store::LoadSelectedPeripheral("{guid}"), nullptr);
  Store::CloseRuntimeFile();
  open();
  EXPECT_EQ(profile(), "Movie");
  EXPECT_TRUE(fs::exists(folder().filePath("runtime.xml.lock")));
}

TEST_F(SharingTest, ARefusedStoreReadsNothingAgain) {
  folder().write(kFileName, ProfileRuntimeFileBytes("Speech"));
  Store::SetSharing(KAVIX_SHARING_MERGE);
  open();
  replaceWith("Movie");
  Store::BeginCall();
  Store::SaveSelectedProfile("both \" and '");
  EXPECT_EQ(result(), KAVIX_RESULT_REFUSED_TEXT);
  EXPECT_EQ(profile(), "Speech") << "a refused store changed the document";
}

TEST_F(SharingTest, AnUnknownModeChangesNothing) {
  for (const int mode : {-1, 2, 100}) {
    Store::BeginCall();
    Store::SetSharing(mode);
    EXPECT_EQ(result(), KAVIX_RESULT_BAD_ARGUMENT) << mode;
    EXPECT_EQ(Store::Sharing(), KAVIX_SHARING_LAST_WRITER) << mode;
  }
  Store::SetSharing(KAVIX_SHARING_MERGE);
  Store::SetSharing(7);
  EXPECT_EQ(Store::Sharing(), KAVIX_SHARING_MERGE);
}

TEST_F(SharingTest, AReloadThatFindsNoFileKeepsTheDocument) {
  folder().write(kFileName, ProfileRuntimeFileBytes("Speech"));
  open();
  fs::remove(folder().filePath(kFileName));
  Store::BeginCall();
  Store::ReloadRuntimeFile();
  EXPECT_EQ(result(), KAVIX_RESULT_KEPT_DOCUMENT);
  EXPECT_EQ(profile(), "Speech");
  EXPECT_FALSE(fs::exists(folder().filePath(kFileName))) << "a reload wrote a file";
  folder().write(kFileName, "not xml at all");
  Store::BeginCall();
  Store::ReloadRuntimeFile();
  EXPECT_EQ(result(), KAVIX_RESULT_KEPT_DOCUMENT);
  EXPECT_EQ(profile(), "Speech");
  EXPECT_FALSE(fs::exists(folder().filePath("runtime.xml.bad"))) << "a reload set a file aside";
}

TEST_F(SharingTest, TheListOfUnsavedStoresHoldsOneCallPerSetting) {
  Store::OpenRuntimeFile("");  // memory only: no save lands
  Store::SaveSelectedProfile("a");
  Store::SaveSelectedProfile("b");
  Store::SaveSelectedPeripheral("{1}", "x");
  Store::SaveSelectedPeripheral("{2}", "y");
  Store::SaveSelectedPeripheral("{1}", "z");
  Store::SaveProfileInfo("t", "e", "a1", "v");
  Store::SaveProfileInfo("t", "e", "a2", "w");
  Store::SaveKavixEnable(0);
  EXPECT_EQ(Store::LoadKavixEnable(), 0);
  EXPECT_EQ(Store::UnsavedCount(), 5u);
  Store::CloseRuntimeFile();
  EXPECT_EQ(Store::UnsavedCount(), 0u);
}

#ifndef _WIN32

// Another process's save while this one's save fails, then a reload, then a store that lands:
// the failed store's value is saved with the rest.
TEST_F(SharingTest, AReloadKeepsAStoreWhoseSaveFailed) {
  using TestSupport::ChildResult;
  using TestSupport::kHostUser;
  folder().write(kFileName, ProfileRuntimeFileBytes("Speech"));
  ASSERT_EQ(::chown(folder().filePath("").c_str(), kHostUser.uid, kHostUser.gid), 0);
  ASSERT_EQ(::chown(path().c_str(), kHostUser.uid, kHostUser.gid), 0);
  const std::string file = path();
  const ChildResult ran = TestSupport::RunInChild(
      [&] {
        Store::OpenRuntimeFile(file.c_str());
        ::chmod(file.c_str(), 0444);
        Store::BeginCall();
        Store::SaveSystemID("kept");
        if (Store::LastResult() != KAVIX_RESULT_NO_PERMISSION) {
          std::fprintf(stderr, "the failed save: %s\n", Store::LastResultText());
          return false;
        }
        ::chmod(file.c_str(), 0644);
        // Another program's save.
        std::ofstream(file + ".other", std::ios::binary) << ProfileRuntimeFileBytes("Movie");
        if (std::rename((file + ".other").c_str(), file.c_str()) != 0) return false;
        Store::BeginCall();
        Store::ReloadRuntimeFile();
        if (Store::LastResult() != KAVIX_RESULT_RELOADED) {
          std::fprintf(stderr, "the reload: %s\n", Store::LastResultText());
          return false;
        }
        Store::BeginCall();
        Store::SaveKavixEnable(1);
        std::fprintf(stderr, "the store that lands: %s\n", Store::LastResultText());
        return Store::LastResult() == KAVIX_RESULT_OK && Store::UnsavedCount() == 0;
      },
      kHostUser);
  ASSERT_EQ(ran, ChildResult::kSucceeded);
  const std::string saved = fileBytes().value_or("");
  EXPECT_NE(saved.find("\"Movie\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"kept\""), std::string::npos) << saved;
}

// A lock file that another process holds: the merging store waits for it no longer than the
// bound, then saves without it.
TEST_F(SharingTest, AHeldLockDelaysAStoreByTheBoundAtMost) {
  folder().write(kFileName, ProfileRuntimeFileBytes("Speech"));
  Store::SetSharing(KAVIX_SHARING_MERGE);
  open();
  Store::SaveSystemID("made the lock file");
  // An open file description of its own: its lock conflicts with the store's.
  const int holder = ::open(folder().filePath("runtime.xml.lock").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_len = 1;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &range), 0);
  const auto start = std::chrono::steady_clock::now();
  Store::BeginCall();
  Store::SaveSelectedProfile("Music");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result(), KAVIX_RESULT_UNLOCKED) << Store::LastResultText();
  EXPECT_GE(waited, std::chrono::milliseconds(KAVIX_RUNTIME_OPEN_WAIT_MS));
  EXPECT_NE(fileBytes().value_or("").find("\"Music\""), std::string::npos);
  ::close(holder);
  Store::BeginCall();
  Store::SaveSelectedProfile("Game");
  EXPECT_EQ(result(), KAVIX_RESULT_OK) << "the lock is free again";
}

TEST_F(SharingTest, TheLockFileLetsExactlyTheRuntimeFilesWritersLock) {
  folder().write(kFileName, ProfileRuntimeFileBytes("Speech"));
  ::chmod(path().c_str(), 0664);
  Store::SetSharing(KAVIX_SHARING_MERGE);
  open();
  Store::SaveSystemID("id");
  struct stat lock {};
  ASSERT_EQ(::stat(folder().filePath("runtime.xml.lock").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 07777, 0660u);
  // One that another class may write is not used.
  ::chmod(folder().filePath("runtime.xml.lock").c_str(), 0666);
  Store::BeginCall();
  Store::SaveSystemID("id2");
  EXPECT_EQ(result(), KAVIX_RESULT_UNLOCKED);
}

// What stands at the lock file's name in a folder that only its writers may change: used
// only where it is a regular file of this user (or of the runtime file's owner) that no other
// class may write, never through a link, and never waited for.
TEST_F(SharingTest, WhatStandsAtTheLockFilesNameIsUsedOnlyWhereItMayBe) {
  struct Case {
    const char* what;
    void (*plant)(const std::string& lock, const std::string& elsewhere);
    int result;
  };
  const Case cases[] = {
      {"nothing: the store makes it", [](const std::string&, const std::string&) {},
       KAVIX_RESULT_OK},
      {"this user's lock file",
       [](const std::string& lock, const std::string&) {
         std::ofstream(lock) << "";
         ::chmod(lock.c_str(), 0600);
       },
       KAVIX_RESULT_OK},
      {"a link to a file elsewhere",
       [](const std::string& lock, const std::string& elsewhere) {
         std::ofstream(elsewhere) << "elsewhere";
         ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
       },
       KAVIX_RESULT_UNLOCKED},
      {"a dangling link",
       [](const std::string& lock, const std::string& elsewhere) {
         ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
       },
       KAVIX_RESULT_UNLOCKED},
      {"a FIFO",
       [](const std::string& lock, const std::string&) {
         ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
       },
       KAVIX_RESULT_UNLOCKED},
      {"a folder", [](const std::string& lock, const std::string&) { fs::create_directory(lock); },
       KAVIX_RESULT_UNLOCKED},
      {"another user's file",
       [](const std::string& lock, const std::string&) {
         std::ofstream(lock) << "";
         ASSERT_EQ(::chown(lock.c_str(), TestSupport::kOtherUser.uid, TestSupport::kOtherUser.gid),
                   0);
         ::chmod(lock.c_str(), 0600);
       },
       KAVIX_RESULT_UNLOCKED},
  };
  const std::string lock = path("runtime.xml.lock");
  const std::string elsewhere = path("elsewhere");
  Store::SetSharing(KAVIX_SHARING_MERGE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(lock);
    fs::remove(elsewhere);
    folder().write(kFileName, ProfileRuntimeFileBytes("Speech"));
    c.plant(lock, elsewhere);
    open();
    const auto start = std::chrono::steady_clock::now();
    Store::BeginCall();
    Store::SaveSystemID("id");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result(), c.result) << Store::LastResultText();
    EXPECT_LT(took, std::chrono::milliseconds(KAVIX_RUNTIME_OPEN_WAIT_MS));
    EXPECT_NE(fileBytes().value_or("").find("\"id\""), std::string::npos) << "not saved";
    // A link's target is never made nor written.
    const std::optional<std::string> target = folder().read("elsewhere");
    EXPECT_TRUE(!target || *target == "elsewhere") << *target;
    struct stat made {};
    if (c.result == KAVIX_RESULT_OK) {
      ASSERT_EQ(::lstat(lock.c_str(), &made), 0);
      EXPECT_TRUE(S_ISREG(made.st_mode));
    }
    Store::CloseRuntimeFile();
  }
}

// The real file system, doing `action` once just before a store takes the lock: what another
// process does while the store waits for it.
class ActBeforeLock : public Platform::FileSystem {
 public:
  explicit ActBeforeLock(std::function<void()> action) : action_(std::move(action)) {}
  bool tryLockWhileNextFree(Platform::FileHandle file, std::uint64_t offset) override {
    if (action_) std::exchange(action_, nullptr)();
    return Platform::FileSystem::tryLockWhileNextFree(file, offset);
  }

 private:
  std::function<void()> action_;
};

// What stands at the path once the lock is had is judged by the rules of every save, whatever
// the look before the lock found: a save of another process is merged, a link is followed as
// links are, another user's file in a sticky world-writable folder is never written.
TEST_F(SharingTest, WhatChangesWhileAStoreTakesTheLockIsJudgedAgain) {
  const std::string shared = folder().filePath("shared");
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string inShared = shared + "/runtime.xml";
  const std::string plain = path();
  const std::string elsewhere = path("elsewhere.xml");
  struct Case {
    const char* what;
    const std::string& file;
    bool fileAtOpen;
    std::function<void()> change;
    int result;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"another process saved", plain, true, [&] { replaceWith("Movie"); }, KAVIX_RESULT_MERGED,
       [&] {
         const std::string saved = fileBytes().value_or("");
         EXPECT_NE(saved.find("\"Movie\""), std::string::npos) << saved;
         EXPECT_NE(saved.find("\"id\""), std::string::npos) << saved;
       }},
      {"a link now stands at the path", plain, true,
       [&] {
         folder().write("elsewhere.xml", ProfileRuntimeFileBytes("Music"));
         fs::remove(plain);
         fs::create_symlink(elsewhere, plain);
       },
       KAVIX_RESULT_MERGED,
       [&] {
         EXPECT_TRUE(fs::is_symlink(plain));
         const std::string saved = folder().read("elsewhere.xml").value_or("");
         EXPECT_NE(saved.find("\"Music\""), std::string::npos) << saved;
         EXPECT_NE(saved.find("\"id\""), std::string::npos) << saved;
       }},
      {"another user's file now stands in a sticky folder", inShared, false,
       [&] {
         std::ofstream(inShared) << "planted";
         ASSERT_EQ(
             ::chown(inShared.c_str(), TestSupport::kOtherUser.uid, TestSupport::kOtherUser.gid),
             0);
       },
       KAVIX_RESULT_NOT_A_FILE,
       [&] {
         std::ifstream in(inShared);
         std::string content;
         std::getline(in, content);
         EXPECT_EQ(content, "planted");
       }},
  };
  Store::SetSharing(KAVIX_SHARING_MERGE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(c.file);
    if (c.fileAtOpen) folder().write(kFileName, ProfileRuntimeFileBytes("Speech"));
    Store::OpenRuntimeFile(c.file.c_str());
    {
      ActBeforeLock acting(c.change);
      const TestSupport::InstalledFileSystem installed(acting);
      Store::BeginCall();
      Store::SaveSystemID("id");
    }
    EXPECT_EQ(result(), c.result) << Store::LastResultText();
    c.check();
    Store::CloseRuntimeFile();
  }
}

// Watches a file for opens (inotify): a look at its name opens nothing, an open is seen.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(fd_ >= 0 ? ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) : -1) {}
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  bool watching() const { return watch_ >= 0; }
  // Whether the file was opened since the watch began.
  bool opened() const {
    alignas(inotify_event) char events[4096];
    return ::read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
  int watch_;
};

// Another user's file planted at the lock file's name in a sticky shared folder is never
// used, nor even opened (writable by all, an open would succeed), and the store does not
// wait for it.
TEST_F(SharingTest, APlantedLockFileInASharedFolderIsNotUsed) {
  using TestSupport::ChildResult;
  using TestSupport::kHostUser;
  using TestSupport::kOtherUser;
  const std::string shared = folder().filePath("shared");
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string file = shared + "/runtime.xml";
  const std::string planted = file + ".lock";
  { std::ofstream(planted) << "planted"; }
  ASSERT_EQ(::chown(planted.c_str(), kOtherUser.uid, kOtherUser.gid), 0);
  ::chmod(planted.c_str(), 0666);
  const OpenWatch watch(planted);
  ASSERT_TRUE(watch.watching());
  const ChildResult ran = TestSupport::RunInChild(
      [&] {
        Store::SetSharing(KAVIX_SHARING_MERGE);
        Store::OpenRuntimeFile(file.c_str());
        const auto start = std::chrono::steady_clock::now();
        Store::BeginCall();
        Store::SaveSystemID("id");
        const auto took = std::chrono::steady_clock::now() - start;
        return Store::LastResult() == KAVIX_RESULT_UNLOCKED &&
               took < std::chrono::milliseconds(KAVIX_RUNTIME_OPEN_WAIT_MS);
      },
      kHostUser);
  EXPECT_EQ(ran, ChildResult::kSucceeded);
  EXPECT_FALSE(watch.opened()) << "the planted file was opened";
  std::ifstream in(planted);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "planted");
}

#endif

}  // namespace
}  // namespace StoreTest
