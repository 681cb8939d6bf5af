// The protocol at the edges on POSIX, as a host and as another local user meet it: links and
// other users' files at the names the library makes, links in sticky shared folders, FIFOs,
// and a file's access list and extended attributes. The tests run as root; the cases of
// another user run in a child process as nobody.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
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

constexpr uid_t kNobody = kOtherUser.uid;
constexpr uid_t kThirdUser = kHostUser.uid;  // a user that is neither root nor nobody
const std::string kUnreadable = "<Runtime><selected_profile value=\"old\"/>";

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

class ProtocolEdgeTest : public ::testing::Test {
 protected:
  void TearDown() override { Store::CloseRuntimeFile(); }
  std::string Path(const std::string& name) const { return folder_.file(name); }
  TestFolder folder_;
};

TEST_F(ProtocolEdgeTest, ALinkPlantedAtTheBadNameIsReplacedNeverWrittenThrough) {
  folder_.write("victim", "victim's bytes");
  folder_.write("runtime.xml", kUnreadable);
  fs::create_symlink(Path("victim"), folder_.filePath("runtime.xml.bad"));
  Store::OpenRuntimeFile(Path("runtime.xml").c_str());
  EXPECT_EQ(folder_.read("victim"), "victim's bytes");
  EXPECT_TRUE(S_ISREG(StatusOf(Path("runtime.xml.bad")).st_mode));
  EXPECT_EQ(folder_.read("runtime.xml.bad"), kUnreadable);
  EXPECT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());
}

TEST_F(ProtocolEdgeTest, TheBadCopyIsNeverReadableByMoreUsersThanTheFileItCopies) {
  const mode_t previousMask = ::umask(022);
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}}) {
    TestFolder folder;
    folder.write("runtime.xml", kUnreadable);
    ASSERT_EQ(::chmod(folder.file("runtime.xml").c_str(), mode), 0);
    Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
    EXPECT_EQ(StatusOf(folder.file("runtime.xml.bad")).st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(StatusOf(folder.file("runtime.xml.bad")).st_uid, ::geteuid());
  }
  ::umask(previousMask);
}

// In a sticky shared folder another user leaves an empty file at the .bad name: the host's
// private unreadable file is never copied into it nor given to that user; it stays as it is.
TEST_F(ProtocolEdgeTest, AnotherUsersFileAtTheBadNameInAStickyFolderNeverGetsTheBytes) {
  ASSERT_EQ(::chmod(folder_.path().c_str(), 01777), 0);
  folder_.write("runtime.xml", kUnreadable);
  ASSERT_EQ(::chown(Path("runtime.xml").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(Path("runtime.xml").c_str(), 0600), 0);
  folder_.write("runtime.xml.bad", "");
  ASSERT_EQ(::chown(Path("runtime.xml.bad").c_str(), kThirdUser, kThirdUser), 0);
  ASSERT_EQ(::chmod(Path("runtime.xml.bad").c_str(), 0666), 0);
  const std::string path = Path("runtime.xml");
  const ChildResult result = RunInChild(
      [&] {
        Store::OpenRuntimeFile(path.c_str());
        const bool opened = Store::RuntimeRoot() != nullptr;
        Store::CloseRuntimeFile();
        return opened;
      },
      kOtherUser);
  if (result == ChildResult::kSetupFailed) GTEST_SKIP() << "no child process could run as nobody";
  EXPECT_EQ(result, ChildResult::kSucceeded);
  EXPECT_EQ(folder_.read("runtime.xml.bad"), "");
  EXPECT_EQ(StatusOf(Path("runtime.xml.bad")).st_uid, kThirdUser);
  EXPECT_EQ(folder_.read("runtime.xml"), kUnreadable);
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

// A FIFO at the runtime path or at the .bad name is never opened for reading or writing (an
// open would block forever or read without end): the open returns at once.
TEST_F(ProtocolEdgeTest, AFifoAtTheRuntimePathOrTheBadNameIsNeverWaitedForNorWritten) {
  ASSERT_EQ(::mkfifo(Path("runtime.xml").c_str(), 0600), 0);
  Store::OpenRuntimeFile(Path("runtime.xml").c_str());
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  Store::SaveSelectedProfile("p");
  EXPECT_STREQ(Store::LoadSelectedProfile(), "p");
  EXPECT_TRUE(S_ISFIFO(StatusOf(Path("runtime.xml")).st_mode));
  EXPECT_EQ(StoreTest::ReadFailureOf(Path("runtime.xml")), Store::ReadFailure::kNotRegularFile);
  Store::CloseRuntimeFile();

  TestFolder other;
  other.write("runtime.xml", kUnreadable);
  ASSERT_EQ(::mkfifo(other.file("runtime.xml.bad").c_str(), 0600), 0);
  Store::OpenRuntimeFile(other.file("runtime.xml").c_str());
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  EXPECT_TRUE(S_ISFIFO(StatusOf(other.file("runtime.xml.bad")).st_mode));
  EXPECT_EQ(other.read("runtime.xml"), kUnreadable);  // left as it was until the first store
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

// The access list (a user entry) and another extended attribute survive every save, and the
// group keeps exactly its permissions.
TEST_F(ProtocolEdgeTest, ASaveKeepsTheFilesAccessListAndExtendedAttributes) {
  const std::string path = Path("runtime.xml");
  folder_.write("runtime.xml", RuntimeFileBytes({"<Runtime/>"}));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // system.posix_acl_access: version 2, then (tag, permissions, id) entries sorted by tag.
  struct Entry {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  };
  const std::uint32_t kNone = 0xFFFFFFFF;
  const Entry entries[] = {{0x01, 6, kNone},
                           {0x02, 6, kThirdUser},
                           {0x04, 4, kNone},
                           {0x10, 6, kNone},
                           {0x20, 0, kNone}};
  std::string acl("\x02\x00\x00\x00", 4);
  for (const Entry& e : entries) acl.append(reinterpret_cast<const char*>(&e), sizeof e);
  if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      ::setxattr(path.c_str(), "user.kavix", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "the test folder's file system takes no access list: " << std::strerror(errno);
  }
  const mode_t modeWithAcl = StatusOf(path).st_mode & 07777;

  Store::OpenRuntimeFile(path.c_str());
  Store::SaveSelectedProfile("p");
  EXPECT_EQ(folder_.read("runtime.xml"),
            RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"p\"/>", "</Runtime>"}));
  char value[256] = {};
  const ssize_t aclSize = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
  EXPECT_EQ(std::string(value, static_cast<std::size_t>(aclSize > 0 ? aclSize : 0)), acl);
  EXPECT_EQ(::getxattr(path.c_str(), "user.kavix", value, sizeof value), 4);
  EXPECT_EQ(std::string(value, 4), "kept");
  EXPECT_EQ(StatusOf(path).st_mode & 07777, modeWithAcl);
}

}  // namespace
}  // namespace StoreTest
