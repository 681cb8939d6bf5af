// Who may read what the library writes: the rejected copy of a private file, a copy that
// another user has planted a file for, and a runtime file with an access list and extended
// attributes. Nothing the library writes is readable by more users than the file it came
// from, and nothing is written into a file that someone else owns. Each case is checked
// through the exported functions and at the store's protocol in this process.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "edge_files.h"
#include "host_fixture.h"
#include "protocol_fixture.h"
#include "run_as_user.h"
#include "store/runtime_store.h"

namespace StoreTest {

using TestSupport::ChildResult;
using TestSupport::kHostUser;
using TestSupport::kOtherUser;
using TestSupport::LocalUser;
using TestSupport::RunInChild;

namespace {

namespace fs = std::filesystem;

using EdgePermissionsTest = HostTest;

const std::string kRejectedSuffix = ".bad";
// A private runtime file that is no runtime document: what it holds is the host's alone.
const std::string kPrivateBytes = "private bytes of the host, no runtime document";

// The copy of a rejected file is a new file of the host's, no more readable than the file.
TEST_F(EdgePermissionsTest, TheRejectedCopyIsNoMoreReadableThanTheFile) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
    SCOPED_TRACE(mode);
    folder().write(kFileName, kPrivateBytes);
    ASSERT_EQ(::chmod(folder().file(kFileName).c_str(), mode), 0);

    open();
    api().CloseRuntimeFile();

    const EntryStatus copy = StatusOf(folder().file(kFileName + kRejectedSuffix));
    ASSERT_TRUE(copy.exists);
    EXPECT_EQ(folder().read(kFileName + kRejectedSuffix), kPrivateBytes);
    EXPECT_EQ(copy.owner, geteuid());
    EXPECT_EQ(copy.permissions & 0777 & ~mode, 0u)
        << "the copy is 0" << std::oct << copy.permissions << ", the file was 0" << mode;
    fs::remove(folder().filePath(kFileName + kRejectedSuffix));
  }
}

// In a sticky world-writable folder another user leaves an empty file at the rejected copy's name,
// hoping to receive the host's next unreadable file. Whatever the library does (a private
// copy under another name, or no copy and the file left alone), the private bytes end up only
// in files of the host's own, no more readable than the original, and they are not lost.
TEST_F(EdgePermissionsTest, AFileThatAnotherUserLeftAtTheCopysNameNeverReceivesTheBytes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as several local users";
  struct Case {
    const char* what;
    LocalUser host;
    mode_t plantedMode;  // what the other user gave the planted file
    int result;          // of the open and of the store
  };
  const std::vector<Case> cases = {
      // Root may remove the planted file: the copy is made.
      {"a root host, the planted file readable by all", {0, 0}, 0644, KAVIX_RESULT_OK},
      // No copy, and the file is never overwritten: the document lives in memory.
      {"an unprivileged host, the planted file writable by all", kHostUser, 0666,
       KAVIX_RESULT_UNREADABLE_KEPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shared = MakeStickyFolder(folder(), "shared");
    ASSERT_FALSE(shared.empty());
    const std::string path = shared + "/" + kFileName;
    const std::string planted = path + kRejectedSuffix;
    folder().write("shared/runtime.xml", kPrivateBytes);
    ASSERT_EQ(::chown(path.c_str(), c.host.uid, c.host.gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const ChildResult plant = RunInChild(
        [&] {
          const int fd = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
          return fd >= 0 && ::fchmod(fd, c.plantedMode) == 0 && ::close(fd) == 0;
        },
        kOtherUser);
    ASSERT_EQ(plant, ChildResult::kSucceeded);

    const ChildResult host = RunInChild(
        [&] {
          api().OpenRuntimeFile(path.c_str());
          const int opened = api().KavixGetLastResult();
          api().SaveSelectedProfile("p");
          const int stored = api().KavixGetLastResult();
          const bool results = c.result == KAVIX_RESULT_OK
                                   ? opened == KAVIX_RESULT_KEPT_BAD && stored == KAVIX_RESULT_OK
                                   : opened == c.result && stored == c.result;
          if (!results) std::cerr << "open " << opened << ", store " << stored << "\n";
          return results && Text(api().LoadSelectedProfile()) == "p";
        },
        c.host);
    EXPECT_EQ(host, ChildResult::kSucceeded);

    int copies = 0;
    for (const auto& entry : fs::directory_iterator(shared)) {
      const std::string name = entry.path().filename().string();
      const EntryStatus status = StatusOf(entry.path().string());
      const std::optional<std::string> bytes = folder().read("shared/" + name);
      const bool holdsTheBytes =
          bytes.has_value() && bytes->find(kPrivateBytes) != std::string::npos;
      if (status.owner == kOtherUser.uid) {
        EXPECT_FALSE(holdsTheBytes) << "the other user's " << name << " holds the bytes";
      }
      if (!holdsTheBytes) continue;
      ++copies;
      EXPECT_EQ(status.owner, c.host.uid) << name;
      EXPECT_EQ(status.permissions & 077, 0u)
          << name << " is 0" << std::oct << status.permissions << ", the file was 0600";
    }
    EXPECT_GE(copies, 1) << "the private bytes are lost";
    fs::remove_all(shared);
  }
}

// The binary form of a POSIX access list, as the kernel keeps it in the extended attribute
// "system.posix_acl_access".
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kAclUserObj = 0x01;
constexpr std::uint16_t kAclUser = 0x02;
constexpr std::uint16_t kAclGroupObj = 0x04;
constexpr std::uint16_t kAclMask = 0x10;
constexpr std::uint16_t kAclOther = 0x20;
constexpr std::uint32_t kAclNoId = 0xFFFFFFFF;

std::string AclEntry(std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
  std::string entry(8, '\0');
  std::memcpy(&entry[0], &tag, 2);
  std::memcpy(&entry[2], &permissions, 2);
  std::memcpy(&entry[4], &id, 4);
  return entry;
}

// user::rw-, user:<named>:rw-, group::r--, mask::rw-, other::---, in the kernel's order.
std::string AccessList(uid_t named) {
  std::string acl(4, '\0');
  std::memcpy(&acl[0], &kAclVersion, 4);
  acl += AclEntry(kAclUserObj, 6, kAclNoId);
  acl += AclEntry(kAclUser, 6, named);
  acl += AclEntry(kAclGroupObj, 4, kAclNoId);
  acl += AclEntry(kAclMask, 6, kAclNoId);
  acl += AclEntry(kAclOther, 0, kAclNoId);
  return acl;
}

std::optional<std::string> Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t length = ::getxattr(path.c_str(), name, value, sizeof value);
  if (length < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(length));
}

// Whether `user` may open the file for writing.
bool MayWrite(const std::string& path, LocalUser user) {
  return RunInChild(
             [&] {
               const int fd = ::open(path.c_str(), O_WRONLY);
               return fd >= 0 && ::close(fd) == 0;
             },
             user) == ChildResult::kSucceeded;
}

// A file that grants one more user write access through its access list and carries an
// extended attribute keeps both through every save, and its group gains nothing: saved by a
// root host and by an unprivileged host that owns the file and its folder.
TEST_F(EdgePermissionsTest, SavingKeepsTheAccessListAndExtendedAttributes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as several local users";
  constexpr LocalUser kNamedUser{1900, 1900};  // named in the access list
  // A member of the file's group, which is the unprivileged host's own.
  constexpr LocalUser kGroupMember{1600, kHostUser.gid};
  constexpr char kAclName[] = "system.posix_acl_access";
  constexpr char kAttributeName[] = "user.kavix.origin";
  const std::string acl = AccessList(kNamedUser.uid);
  const std::string saved =
      RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"first\"/>",
                        "    <system_id value=\"second\"/>", "</Runtime>"});
  struct Case {
    const char* what;
    LocalUser host;
  };
  const std::vector<Case> cases = {
      {"a root host", {0, 0}},
      {"an unprivileged host owning the file", kHostUser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string home = folder().file("home");
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), c.host.uid, c.host.gid), 0);
    const std::string path = home + "/" + kFileName;
    folder().write("home/runtime.xml", FreshRuntimeFileBytes());
    ASSERT_EQ(::chown(path.c_str(), c.host.uid, kGroupMember.gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    if (::setxattr(path.c_str(), kAclName, acl.data(), acl.size(), 0) != 0) {
      GTEST_SKIP() << "the test folder's file system keeps no access lists: "
                   << std::strerror(errno);
    }
    if (::setxattr(path.c_str(), kAttributeName, "kept", 4, 0) != 0) {
      GTEST_SKIP() << "the test folder's file system keeps no user attributes: "
                   << std::strerror(errno);
    }
    const mode_t mode = StatusOf(path).permissions;
    ASSERT_TRUE(MayWrite(path, kNamedUser));
    ASSERT_FALSE(MayWrite(path, kGroupMember));

    const ChildResult host = RunInChild(
        [&] {
          api().OpenRuntimeFile(path.c_str());
          api().SaveSelectedProfile("first");
          api().SaveSystemID("second");
          return Text(api().LoadSelectedProfile()) == "first";
        },
        c.host);
    EXPECT_EQ(host, ChildResult::kSucceeded);

    EXPECT_EQ(folder().read("home/runtime.xml"), saved);
    EXPECT_EQ(Attribute(path, kAclName), acl);
    EXPECT_EQ(Attribute(path, kAttributeName), "kept");
    EXPECT_EQ(StatusOf(path).permissions, mode);
    EXPECT_TRUE(MayWrite(path, kNamedUser)) << "the named user lost write access";
    EXPECT_FALSE(MayWrite(path, kGroupMember)) << "the file's group gained write access";
    fs::remove_all(home);
  }
}

// One level down: the store's protocol in this process, as root and as nobody.
constexpr uid_t kNobody = kOtherUser.uid;
constexpr uid_t kThirdUser = kHostUser.uid;  // a user that is neither root nor nobody
const std::string kUnreadable = "<Runtime><selected_profile value=\"old\"/>";

TEST_F(ProtocolEdgeTest, TheBadCopyIsNeverReadableByMoreUsersThanTheFileItCopies) {
  const mode_t previousMask = ::umask(022);
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}}) {
    TestFolder folder;
    folder.write("runtime.xml", kUnreadable);
    ASSERT_EQ(::chmod(folder.file("runtime.xml").c_str(), mode), 0);
    Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
    EXPECT_EQ(StatusOf(folder.file("runtime.xml.bad")).permissions, mode) << std::oct << mode;
    EXPECT_EQ(StatusOf(folder.file("runtime.xml.bad")).owner, ::geteuid());
  }
  ::umask(previousMask);
}

// In a sticky world-writable folder another user leaves an empty file at the .bad name: the host's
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
  EXPECT_EQ(StatusOf(Path("runtime.xml.bad")).owner, kThirdUser);
  EXPECT_EQ(folder_.read("runtime.xml"), kUnreadable);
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
  const mode_t modeWithAcl = StatusOf(path).permissions;

  Store::OpenRuntimeFile(path.c_str());
  Store::SaveSelectedProfile("p");
  EXPECT_EQ(folder_.read("runtime.xml"),
            RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"p\"/>", "</Runtime>"}));
  char value[256] = {};
  const ssize_t aclSize = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
  EXPECT_EQ(std::string(value, static_cast<std::size_t>(aclSize > 0 ? aclSize : 0)), acl);
  EXPECT_EQ(::getxattr(path.c_str(), "user.kavix", value, sizeof value), 4);
  EXPECT_EQ(std::string(value, 4), "kept");
  EXPECT_EQ(StatusOf(path).permissions, modeWithAcl);
}

}  // namespace
}  // namespace StoreTest
