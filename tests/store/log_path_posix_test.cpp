// The diagnostic log's path in sticky world-writable folders, as a host meets it on POSIX:
// another user's file at the log's name, and another user's link at any folder of the path,
// never get the host's lines; the host's own, root's and the folder owner's do. Each host
// runs as an unprivileged user in a child process (the tests run as root).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "edge_files.h"
#include "host_fixture.h"
#include "run_as_user.h"

namespace StoreTest {
namespace {

namespace fs = std::filesystem;

using TestSupport::ChildResult;
using TestSupport::kHostUser;
using TestSupport::kOtherUser;
using TestSupport::RunInChild;

constexpr uid_t kRoot = 0;

using LogPathTest = HostTest;

// What stands where a case plants it: a file at the log's name, or a link at a folder of
// the path (its owner chosen by the case), and the log path the host is given.
struct LogPathCase {
  const char* what;
  const char* logPath;    // relative to the test folder
  const char* plantedAt;  // relative to the test folder; empty: nothing planted
  const char* linkTo;     // for a link: its target, relative; empty: a 0666 file
  uid_t owner;
  const char* written;  // the file that gets the host's line (relative), or empty: none
};

// "shared" is sticky, world-writable and root's; "home" is the host's private folder.
const LogPathCase kCases[] = {
    {"another user's file at the name", "shared/support.log", "shared/support.log", "",
     kOtherUser.uid, ""},
    {"the host's own file at the name", "shared/support.log", "shared/support.log", "",
     kHostUser.uid, "shared/support.log"},
    {"root's (the folder owner's) file at the name", "shared/support.log", "shared/support.log", "",
     kRoot, "shared/support.log"},
    {"another user's link as the first folder", "shared/l/support.log", "shared/l", "home",
     kOtherUser.uid, ""},
    {"another user's link as a folder further down", "shared/l/deeper/support.log", "shared/l",
     "home", kOtherUser.uid, ""},
    {"the host's own link as a folder", "shared/l/support.log", "shared/l", "home", kHostUser.uid,
     "home/support.log"},
    {"root's link as a folder", "shared/l/support.log", "shared/l", "home", kRoot,
     "home/support.log"},
    {"another user's link at the name", "shared/support.log", "shared/support.log",
     "home/victim.log", kOtherUser.uid, ""},
    {"the host's link leading to another user's link", "home/a/support.log", "shared/l", "home",
     kOtherUser.uid, ""},
};

TEST_F(LogPathTest, AnotherUsersFileOrLinkInAStickyFolderNeverGetsTheLog) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as several local users";
  const std::string shared = MakeStickyFolder(folder(), "shared");
  ASSERT_FALSE(shared.empty());
  const std::string home = folder().file("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((home + "/deeper").c_str(), 0700), 0);
  for (const std::string& path : {home, home + "/deeper"}) {
    ASSERT_EQ(::chown(path.c_str(), kHostUser.uid, kHostUser.gid), 0);
  }
  // The host's own link in its own folder, into the sticky folder.
  ASSERT_EQ(::symlink((shared + "/l").c_str(), (home + "/a").c_str()), 0);
  ASSERT_EQ(::lchown((home + "/a").c_str(), kHostUser.uid, kHostUser.gid), 0);
  const std::string missingFolder = folder().file("missing") + "/" + kFileName;

  for (const LogPathCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string planted = folder().file(c.plantedAt);
    if (*c.linkTo == '\0') {
      folder().write(c.plantedAt, "");
      ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    } else {
      ASSERT_EQ(::symlink(folder().file(c.linkTo).c_str(), planted.c_str()), 0);
    }
    ASSERT_EQ(::lchown(planted.c_str(), c.owner, c.owner), 0);
    if (std::string(c.linkTo) == "home/victim.log") {
      folder().write("home/victim.log", "");
      ASSERT_EQ(::chown(folder().file("home/victim.log").c_str(), kHostUser.uid, kHostUser.gid), 0);
    }

    // The store fails (no folder), which is an event for the log.
    const std::string logPath = folder().file(c.logPath);
    const ChildResult host = RunInChild(
        [&] {
          ::setenv("KAVIX_RUNTIME_LOG", logPath.c_str(), 1);
          api().OpenRuntimeFile(missingFolder.c_str());
          api().SaveSelectedProfile("stored");
          return api().KavixGetLastResult() == KAVIX_RESULT_NO_FOLDER &&
                 Text(api().LoadSelectedProfile()) == "stored";
        },
        kHostUser);
    EXPECT_EQ(host, ChildResult::kSucceeded);

    // Every file the case could have written: only the one it names holds a line.
    for (const char* candidate :
         {"shared/support.log", "home/support.log", "home/deeper/support.log", "home/victim.log"}) {
      const std::optional<std::string> bytes =
          fs::is_symlink(folder().filePath(candidate)) ? std::nullopt : folder().read(candidate);
      const bool holdsLine = bytes && bytes->find("KAVIX_RESULT_NO_FOLDER") != std::string::npos;
      EXPECT_EQ(holdsLine, std::string(candidate) == c.written) << candidate;
    }
    if (std::string(c.written) == "home/support.log") {
      EXPECT_EQ(StatusOf(folder().file(c.written)).permissions, mode_t{0600});
      EXPECT_EQ(StatusOf(folder().file(c.written)).owner, kHostUser.uid);
    }
    // A refused path makes nothing where its link points.
    if (*c.written == '\0') {
      EXPECT_FALSE(fs::exists(fs::symlink_status(folder().filePath("home/support.log"))));
      EXPECT_FALSE(fs::exists(fs::symlink_status(folder().filePath("home/deeper/support.log"))));
    }

    fs::remove(planted);
    fs::remove(folder().filePath("home/support.log"));
    fs::remove(folder().filePath("home/victim.log"));
  }
}

}  // namespace
}  // namespace StoreTest
