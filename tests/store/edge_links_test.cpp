// Links that someone else plants at the names the library writes: at the rejected copy's
// name, and at the runtime path in a folder that every local user may write. A link there
// never makes the library write a file that the host did not name, nor a planted "complete
// save" choose the settings. Each case is checked through the exported functions and at the
// store's protocol in this process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "edge_files.h"
#include "faulty_file_system.h"
#include "host_fixture.h"
#include "protocol_fixture.h"
#include "run_as_user.h"
#include "store/runtime_store.h"

namespace StoreTest {

using TestSupport::ChildResult;
using TestSupport::kHostUser;
using TestSupport::kOtherUser;
using TestSupport::RunInChild;

namespace {

namespace fs = std::filesystem;

using EdgeLinksTest = HostTest;

// The rejected copy's name is made by the library: a link standing there is replaced by the
// copy itself, whether it points at an existing file or at a name that does not exist yet.
TEST_F(EdgeLinksTest, ALinkAtTheRejectedCopysNameIsReplacedNotWrittenThrough) {
  const std::string rejectedName = std::string(kFileName) + ".bad";
  const std::string unreadable = "bytes chosen by whoever planted the link";
  const std::string victimBytes = "the content of a file the host never named";
  struct Case {
    const char* what;
    std::string target;  // relative to the test folder
    bool targetExists;
  };
  const std::vector<Case> cases = {
      {"a link to an existing file", "victim.txt", true},
      {"a dangling link into another folder", "elsewhere/planted.txt", false},
  };
  fs::create_directories(folder().path() / "elsewhere");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.targetExists) folder().write(c.target, victimBytes);
    folder().write(kFileName, unreadable);
    fs::create_symlink(folder().filePath(c.target), folder().filePath(rejectedName));

    open();
    api().CloseRuntimeFile();

    if (c.targetExists) {
      EXPECT_EQ(folder().read(c.target), victimBytes);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(folder().filePath(c.target))))
          << "the open made a file where the link points";
    }
    const EntryStatus rejected = StatusOf(folder().file(rejectedName));
    EXPECT_EQ(rejected.type, S_IFREG) << "the link still stands at " << rejectedName;
    EXPECT_EQ(folder().read(rejectedName), unreadable);

    fs::remove(folder().filePath(rejectedName));
    fs::remove(folder().filePath(kFileName));
    fs::remove(folder().filePath(c.target));
  }
}

// In a sticky folder that every user may write, a link at the runtime path is followed only
// when the host's own user or the folder's owner made it; another user's link is left as it
// is, and the stores keep the settings in memory. The kernel's own protection of such
// folders (fs.protected_symlinks) is off on many machines and must not matter.
TEST_F(EdgeLinksTest, AnotherUsersLinkInAStickyFolderIsNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as several local users";
  const std::string shared = MakeStickyFolder(folder(), "shared");
  ASSERT_FALSE(shared.empty());
  // The host's own runtime file in its private folder, which the link points at.
  const std::string home = folder().file("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(::chown(home.c_str(), kHostUser.uid, kHostUser.gid), 0);
  const std::string victim = home + "/runtime.xml";
  const std::string link = shared + "/runtime.xml";
  const std::string ownBytes =
      RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"own\"/>", "</Runtime>"});
  const std::string storedBytes =
      RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"stored\"/>", "</Runtime>"});

  struct Case {
    const char* what;
    uid_t linkOwner;
    bool followed;
  };
  const std::vector<Case> cases = {
      {"the host's own link", kHostUser.uid, true},
      {"the folder owner's link", 0, true},
      {"another user's link", kOtherUser.uid, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder().write("home/runtime.xml", ownBytes);
    ASSERT_EQ(::chown(victim.c_str(), kHostUser.uid, kHostUser.gid), 0);
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

    const ChildResult host = RunInChild(
        [&] {
          api().OpenRuntimeFile(link.c_str());
          const int opened = api().KavixGetLastResult();
          api().SaveSelectedProfile("stored");
          const int stored = api().KavixGetLastResult();
          const int expected = c.followed ? KAVIX_RESULT_OK : KAVIX_RESULT_NOT_A_FILE;
          return opened == expected && stored == expected &&
                 Text(api().LoadSelectedProfile()) == "stored";
        },
        kHostUser);
    EXPECT_EQ(host, ChildResult::kSucceeded);

    EXPECT_EQ(folder().read("home/runtime.xml"), c.followed ? storedBytes : ownBytes);
    const EntryStatus atLink = StatusOf(link);
    EXPECT_EQ(atLink.type, S_IFLNK);
    EXPECT_EQ(fs::read_symlink(link), victim);
    EXPECT_EQ(folder().entries(), (std::vector<std::string>{"home", "shared"}));
    std::vector<std::string> inShared;
    for (const auto& entry : fs::directory_iterator(shared)) {
      inShared.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(inShared, std::vector<std::string>{"runtime.xml"});
    std::vector<std::string> inHome;
    for (const auto& entry : fs::directory_iterator(home)) {
      inHome.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(inHome, std::vector<std::string>{"runtime.xml"});

    fs::remove(link);
  }
}

// Every folder of the path follows the same rule as its last component: a link at any
// folder of the runtime path, or of a link's target, in a sticky world-writable folder leads
// on only when the host, root or the folder's owner made it. Another user's link there never
// makes the host read or create the file where it points; the document lives in memory.
TEST_F(EdgeLinksTest, AnotherUsersLinkAtAnyFolderOfThePathInAStickyFolderIsNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as several local users";
  const std::string shared = MakeStickyFolder(folder(), "shared");
  ASSERT_FALSE(shared.empty());
  const std::string home = folder().file("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((home + "/deeper").c_str(), 0700), 0);
  for (const std::string& path : {home, home + "/deeper"}) {
    ASSERT_EQ(::chown(path.c_str(), kHostUser.uid, kHostUser.gid), 0);
  }
  // The host's own link in its own folder, leading into the sticky folder.
  ASSERT_EQ(::symlink((shared + "/l").c_str(), (home + "/a").c_str()), 0);
  ASSERT_EQ(::lchown((home + "/a").c_str(), kHostUser.uid, kHostUser.gid), 0);
  const std::string link = shared + "/l";
  const std::string storedBytes =
      RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"stored\"/>", "</Runtime>"});

  struct Case {
    const char* what;
    const char* path;  // relative to the test folder
    uid_t linkOwner;   // of shared/l, which points at home
    const char* made;  // where the file is made (relative), or empty: nowhere
  };
  const Case cases[] = {
      {"another user's link as the first folder", "shared/l/runtime.xml", kOtherUser.uid, ""},
      {"another user's link as a folder further up", "shared/l/deeper/runtime.xml", kOtherUser.uid,
       ""},
      {"the host's link leading to another user's link", "home/a/runtime.xml", kOtherUser.uid, ""},
      {"the host's own link as a folder", "shared/l/runtime.xml", kHostUser.uid,
       "home/runtime.xml"},
      {"root's (the folder owner's) link as a folder", "shared/l/deeper/runtime.xml", 0,
       "home/deeper/runtime.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::symlink(home.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    const bool followed = *c.made != '\0';
    const std::string path = folder().file(c.path);

    const ChildResult host = RunInChild(
        [&] {
          api().OpenRuntimeFile(path.c_str());
          const int opened = api().KavixGetLastResult();
          api().SaveSelectedProfile("stored");
          const int stored = api().KavixGetLastResult();
          return opened == (followed ? KAVIX_RESULT_CREATED : KAVIX_RESULT_NOT_A_FILE) &&
                 stored == (followed ? KAVIX_RESULT_OK : KAVIX_RESULT_NOT_A_FILE) &&
                 Text(api().LoadSelectedProfile()) == "stored";
        },
        kHostUser);
    EXPECT_EQ(host, ChildResult::kSucceeded);

    for (const char* candidate : {"home/runtime.xml", "home/deeper/runtime.xml"}) {
      EXPECT_EQ(folder().read(candidate).has_value(), std::string(candidate) == c.made)
          << candidate;
    }
    if (followed) {
      EXPECT_EQ(folder().read(c.made), storedBytes);
    }
    // Nothing of the host's is left where only the link stands.
    std::vector<std::string> inShared;
    for (const auto& entry : fs::directory_iterator(shared)) {
      inShared.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(inShared, std::vector<std::string>{"l"});

    fs::remove(link);
    fs::remove(folder().filePath("home/runtime.xml"));
    fs::remove(folder().filePath("home/deeper/runtime.xml"));
  }
}

// One level down: the store's protocol in this process, as root and as nobody.
constexpr uid_t kNobody = kOtherUser.uid;
constexpr uid_t kThirdUser = kHostUser.uid;  // a user that is neither root nor nobody
const std::string kUnreadable = "<Runtime><selected_profile value=\"old\"/>";

TEST_F(ProtocolEdgeTest, ALinkPlantedAtTheBadNameIsReplacedNeverWrittenThrough) {
  folder_.write("victim", "victim's bytes");
  folder_.write("runtime.xml", kUnreadable);
  fs::create_symlink(Path("victim"), folder_.filePath("runtime.xml.bad"));
  Store::OpenRuntimeFile(Path("runtime.xml").c_str());
  EXPECT_EQ(folder_.read("victim"), "victim's bytes");
  EXPECT_EQ(StatusOf(Path("runtime.xml.bad")).type, mode_t{S_IFREG});
  EXPECT_EQ(folder_.read("runtime.xml.bad"), kUnreadable);
  EXPECT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());
}

// In a sticky world-writable folder a link that neither this user nor the folder's owner
// owns is not followed, whatever fs.protected_symlinks says: the file it names is untouched.
TEST_F(ProtocolEdgeTest, AnotherUsersLinkInAStickySharedFolderIsNotFollowed) {
  const fs::path shared = folder_.filePath("shared");
  fs::create_directory(shared);
  ASSERT_EQ(::chown(shared.c_str(), kThirdUser, kThirdUser), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  folder_.write("victim.xml", RuntimeFileBytes({"<Runtime/>"}));
  ASSERT_EQ(::chmod(Path("victim.xml").c_str(), 0666), 0);
  const std::string link = Path("shared/runtime.xml");
  for (const uid_t owner : {kNobody, ::geteuid()}) {
    fs::remove(link);
    fs::create_symlink(Path("victim.xml"), link);
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
    Store::OpenRuntimeFile(link.c_str());
    Store::SaveSelectedProfile("p");
    EXPECT_STREQ(Store::LoadSelectedProfile(), "p");
    const bool followed = owner == ::geteuid();
    EXPECT_EQ(folder_.read("victim.xml") != RuntimeFileBytes({"<Runtime/>"}), followed) << owner;
    EXPECT_TRUE(fs::is_symlink(link)) << owner;
    Store::CloseRuntimeFile();
  }
}

// A torn file beside a "complete save" that someone else could have planted: a temporary
// that others may write, or a link at a temporary's name, never chooses the settings.
TEST_F(ProtocolEdgeTest, APlantedCompleteSaveIsNeverAdopted) {
  const std::string planted =
      RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"planted\"/>", "</Runtime>"});
  const std::string leftover =
      TestSupport::TemporaryNameOf("runtime.xml", TestSupport::kDeadProcessId);
  for (const char* how : {"writable by others", "a link"}) {
    TestFolder folder;
    folder.write("runtime.xml", "<Runtime");
    if (std::string(how) == "a link") {
      folder.write("elsewhere.xml", planted);
      ASSERT_EQ(::chmod(folder.file("elsewhere.xml").c_str(), 0600), 0);
      fs::create_symlink(folder.file("elsewhere.xml"), folder.filePath(leftover));
    } else {
      folder.write(leftover, planted);
      ASSERT_EQ(::chmod(folder.file(leftover).c_str(), 0666), 0);
    }
    Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
    EXPECT_EQ(Store::LoadSelectedProfile(), nullptr) << how;
    EXPECT_EQ(folder.read("runtime.xml.bad"), "<Runtime") << how;
    EXPECT_EQ(folder.read("runtime.xml"), FreshRuntimeFileBytes()) << how;
    Store::CloseRuntimeFile();
  }
}

}  // namespace
}  // namespace StoreTest
