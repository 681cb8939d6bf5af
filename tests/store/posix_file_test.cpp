// What a save keeps on POSIX: symbolic links, permission bits, and files this user may not
// write (checked as the unprivileged user nobody, since the tests run as root). Checked
// through the exported functions as a host meets them, then at the store's protocol in this
// process.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/file_system.h"
#include "protocol_fixture.h"
#include "read_failure.h"
#include "run_as_user.h"
#include "store/protocol/protocol_steps.h"
#include "store/protocol/runtime_file_protocol.h"
#include "test_folder.h"

namespace StoreTest {
namespace {

using PosixFileTest = HostTest;

// The link's text is read back as well as its kind, so a save that remade the link with another
// spelling of the same target would fail here.
TEST_F(PosixFileTest, ASymbolicLinkKeepsPointingAtItsTarget) {
  for (const std::string target : {"target.xml", "sub/target.xml"}) {
    SCOPED_TRACE(target);
    std::filesystem::create_directories(folder().path() / "sub");
    folder().write(target, "<Runtime/>");
    std::filesystem::create_symlink(target, folder().path() / "link.xml");

    open("link.xml");
    api().SaveSelectedProfile("through the link");
    EXPECT_TRUE(std::filesystem::is_symlink(folder().path() / "link.xml"));
    EXPECT_EQ(std::filesystem::read_symlink(folder().path() / "link.xml"), target);
    EXPECT_EQ(fileBytes(target),
              RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"through the link\"/>",
                                "</Runtime>"}));
    // The file is closed before link and target are removed, so the second pass starts with both
    // names free.
    api().CloseRuntimeFile();
    std::filesystem::remove(folder().path() / "link.xml");
    std::filesystem::remove(folder().path() / target);
  }
  // Only the subfolder may be left, so a temporary file forgotten beside the link would show up
  // here.
  EXPECT_EQ(folder().entries(), std::vector<std::string>{"sub"});
}

TEST_F(PosixFileTest, TheReplacedFileKeepsItsPermissionBits) {
  // 0664 has a group write bit that a umask of 022 would take from a newly made file, so the mode
  // has to be carried over explicitly.
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
    // The trace prints the mode in decimal: 0600 shows as 384.
    SCOPED_TRACE(mode);
    folder().write(kFileName, "<Runtime/>");
    ASSERT_EQ(chmod(folder().file(kFileName).c_str(), mode), 0);
    open();
    api().SaveSystemID("id");
    struct stat status {};
    ASSERT_EQ(stat(folder().file(kFileName).c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_EQ(fileBytes(),
              RuntimeFileBytes({"<Runtime>", "    <system_id value=\"id\"/>", "</Runtime>"}));
  }
}

}  // namespace
}  // namespace StoreTest

// One level down: the same rules at the store's protocol, in this process.
namespace {

namespace fs = std::filesystem;
using TestSupport::readFile;
using TestSupport::TestFolder;
using TestSupport::writeFile;

using TestSupport::ChildResult;
using TestSupport::kOtherUser;
using TestSupport::RunInChild;

// The chown calls below pass this number as the group too.
constexpr uid_t kNobody = kOtherUser.uid;

using StoreTest::replaceFileContents;

// Learn fills the session that Save then works from, so a failed Learn ends the call before
// anything is saved.
bool createFileContents(const std::string& path, const std::string& bytes) {
  Store::Protocol::Session session;
  return Store::Protocol::Learn(path, session) && Store::Protocol::Save(session, bytes, true);
}

// The path that saves of `path` target.
std::string targetOf(const std::string& path) {
  Store::Protocol::Session session;
  Store::Protocol::Target target;
  // LocateTarget needs a session that Learn has filled. If either fails the answer is an empty
  // string, which equals none of the paths the tests expect.
  if (!Store::Protocol::Learn(path, session) || !Store::Protocol::LocateTarget(session, target)) {
    return std::string();
  }
  return target.path;
}

// stat follows links, so for a link this gives the mode of the file it names. If stat fails the
// test is marked failed and the result is 0.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(ProtocolPosix, ASaveThroughALinkReplacesItsTargetAndKeepsTheLink) {
  struct Case {
    const char* what;
    std::string linkTarget;  // relative to the folder when not absolute
    std::string secondLink;  // a link between, or empty
  };
  // An empty linkTarget means the target's absolute path, which is known only once the folder
  // exists.
  const Case cases[] = {
      {"relative link", "real/target.xml", ""},
      {"absolute link", "", ""},
      {"link to a link", "real/target.xml", "middle.xml"},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    fs::create_directory(folder.path() / "real");
    const std::string target = folder.file("real/target.xml");
    ASSERT_TRUE(writeFile(TestSupport::fromUtf8(target), "old"));
    const std::string linkTarget = c.linkTarget.empty() ? target : c.linkTarget;
    // This is the text settings.xml itself holds. In the third case it is middle.xml, which in
    // turn points at real/target.xml, and the save must leave that first step alone.
    std::string pointedAt = linkTarget;
    if (!c.secondLink.empty()) {
      fs::create_symlink(linkTarget, folder.path() / c.secondLink);
      pointedAt = c.secondLink;
    }
    const std::string link = folder.file("settings.xml");
    fs::create_symlink(pointedAt, link);

    EXPECT_EQ(fs::canonical(targetOf(link)), fs::canonical(target)) << c.what;
    EXPECT_TRUE(replaceFileContents(link, "new")) << c.what;
    EXPECT_TRUE(fs::is_symlink(link)) << c.what;
    EXPECT_EQ(fs::read_symlink(link).string(), pointedAt) << c.what;
    EXPECT_EQ(readFile(TestSupport::fromUtf8(target)), "new") << c.what;
    EXPECT_EQ(fs::directory_iterator(folder.path() / "real")->path().filename(), "target.xml");
    // One entry, named target.xml, means the save left no temporary file beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "real"), {}), 1) << c.what;
  }
}

// The link's folder for the target exists but the file does not. Both ways of saving must make the
// file there and keep the link.
TEST(ProtocolPosix, ASaveThroughADanglingLinkMakesTheFileItNames) {
  for (bool create : {true, false}) {
    TestFolder folder;
    fs::create_directory(folder.path() / "real");
    const std::string link = folder.file("settings.xml");
    fs::create_symlink("real/target.xml", link);
    // The paths are compared as text because fs::canonical fails for a file that does not exist
    // yet.
    EXPECT_EQ(targetOf(link), folder.file("real/target.xml"));
    EXPECT_TRUE(create ? createFileContents(link, "new") : replaceFileContents(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(folder.read("real/target.xml"), "new");
  }
}

TEST(ProtocolPosix, ASaveOfAPathWithoutALinkTargetsThePathItself) {
  TestFolder folder;
  const std::string file = folder.file("plain.xml");
  ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), "x"));
  // The second path has no file, so locating the target must not depend on one being there.
  for (const std::string& path : {file, folder.file("missing.xml")}) {
    EXPECT_EQ(targetOf(path), path);
  }
}

// A path's bytes are the file name, for the save and for reading it back.
TEST(ProtocolPosix, APathThatIsNotUtf8IsSavedAndReadBackByItsBytes) {
  TestFolder folder;
  // The byte FF never occurs in UTF-8, so any conversion of the name on the way would change it or
  // fail. The escape ends at the dot, which is no hex digit.
  const std::string invalid = folder.file("bad") + "\xFF.xml";
  const std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime/>\r\n";
  EXPECT_TRUE(replaceFileContents(invalid, bytes));
  EXPECT_EQ(readFile(TestSupport::fromUtf8(invalid)), bytes);
  EXPECT_EQ(StoreTest::ReadFailureOf(invalid), Store::ReadFailure::kNone);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"bad\xFF.xml"});
}

TEST(ProtocolPosix, ASaveKeepsTheFilesPermissionBits) {
  // The mask is fixed so that the result does not depend on the caller's. Under 022 a file newly
  // made with 0666 gets 0644, while chmod below ignores the mask, so a save that relied on
  // creation alone would lose bits.
  const mode_t previousMask = ::umask(022);
  const mode_t modes[] = {0600, 0640, 0604, 0666, 0755};
  for (mode_t mode : modes) {
    TestFolder folder;
    const std::string file = folder.file("settings.xml");
    ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), "old"));
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    EXPECT_TRUE(replaceFileContents(file, "new"));
    EXPECT_EQ(modeOf(file), mode) << std::oct << mode;
    EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), "new");
  }
  ::umask(previousMask);
}

TEST(ProtocolPosix, AsAnotherUserASaveLeavesFilesItMayNotWriteUnchanged) {
  struct Case {
    const char* what;
    bool folderIsNobodys;
    uid_t fileOwner;
    mode_t fileMode;
    bool saved;
  };
  // The first two files lie in a folder nobody owns, where a rename over them would be allowed,
  // yet the save must respect the file's own permissions and fail. In the last case the folder
  // belongs to root and the file is writable, so the save has to succeed through the existing
  // file.
  const Case cases[] = {
      {"own read-only file", true, kNobody, 0444, false},
      {"another user's file", true, 0, 0644, false},
      {"own writable file", true, kNobody, 0640, true},
      {"another user's file that it may write", true, 0, 0666, true},
      {"writable file in a folder it may not change", false, 0, 0666, true},
  };
  int unchanged = 0;
  for (const Case& c : cases) {
    TestFolder parent;
    const fs::path folderPath = parent.path() / "owned";
    fs::create_directory(folderPath);
    // The other user must be able to pass through the parent folder, or the saves would fail for a
    // reason the table does not mean.
    ASSERT_EQ(::chmod(parent.path().c_str(), 0755), 0);
    if (c.folderIsNobodys) {
      ASSERT_EQ(::chown(folderPath.c_str(), kNobody, kNobody), 0);
    }
    const std::string file = (folderPath / "settings.xml").string();
    const std::string oldBytes = "old bytes\r\n";
    ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), oldBytes));
    ASSERT_EQ(::chown(file.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);

    // Root is not held back by permission bits, so refusals only show in a child running as the
    // other user. The checks afterwards run in this process.
    const ChildResult saved =
        RunInChild([&] { return replaceFileContents(file, "new bytes\r\n"); }, kOtherUser);
    // A child that could not be set up has a result of its own, so it is not mistaken for a
    // refused save.
    ASSERT_EQ(saved, c.saved ? ChildResult::kSucceeded : ChildResult::kFailed) << c.what;
    EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), c.saved ? "new bytes\r\n" : oldBytes)
        << c.what;
    EXPECT_EQ(modeOf(file), c.fileMode) << c.what;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // A new file made by nobody would belong to nobody, who cannot give it to root. Root's 0666
    // file must still be root's after the save.
    EXPECT_EQ(info.st_uid, c.fileOwner) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(folderPath), {}), 1) << c.what;
    unchanged += c.saved ? 0 : 1;
  }
  // With this table the line reports 5 saves and 2 files left unchanged.
  std::cout << "as nobody: " << std::size(cases) << " saves, " << unchanged
            << " files left unchanged\n";
}

}  // namespace
