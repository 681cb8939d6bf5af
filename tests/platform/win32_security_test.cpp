// Who may choose a file's content on Windows: the judgement of built descriptors (owners and
// access lists that a test cannot give a real file, such as Administrators' files and NULL
// access lists), and what info() reports of real files: this process's own, one that everyone
// may write, and, under Wine, one of another Linux user.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/file_security_win32.h"
#include "platform/file_system.h"
#include "test_folder.h"
#include "win32_access.h"

namespace {

using Platform::fileSystem;
using Platform::FileTrust;
using Platform::judgeDescriptor;
using Platform::kUntrustedOwner;
using Platform::processTrustedSids;
using Platform::TrustedSids;
using TestSupport::TestFolder;

// A SID's bytes, kept for the length of a test.
class Sid {
 public:
  explicit Sid(WELL_KNOWN_SID_TYPE type) : bytes_(SECURITY_MAX_SID_SIZE) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    ok_ = CreateWellKnownSid(type, nullptr, bytes_.data(), &size) != 0;
  }
  // A SID of another account, S-1-5-21-1-2-3-<rid>.
  explicit Sid(DWORD rid) : bytes_(SECURITY_MAX_SID_SIZE) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID made = nullptr;
    ok_ =
        AllocateAndInitializeSid(&nt, 5, SECURITY_NT_NON_UNIQUE, 1, 2, 3, rid, 0, 0, 0, &made) != 0;
    if (ok_) {
      CopySid(static_cast<DWORD>(bytes_.size()), bytes_.data(), made);
      FreeSid(made);
    }
  }
  PSID get() { return ok_ ? bytes_.data() : nullptr; }

 private:
  std::vector<BYTE> bytes_;
  bool ok_ = false;
};

// One allow or deny entry of a built access list.
struct Entry {
  PSID sid;
  ACCESS_MASK rights;
  bool allow = true;
  DWORD flags = 0;
};

// A built absolute descriptor: an owner (or none) and an access list of `entries`, a NULL one
// (`nullDacl`), or none at all (`noDacl`).
class Descriptor {
 public:
  Descriptor(PSID owner, const std::vector<Entry>& entries, bool nullDacl = false,
             bool noDacl = false)
      : acl_(4096) {
    ok_ = InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) != 0 &&
          SetSecurityDescriptorOwner(&descriptor_, owner, FALSE) != 0;
    if (noDacl) return;
    if (nullDacl) {
      ok_ = ok_ && SetSecurityDescriptorDacl(&descriptor_, TRUE, nullptr, FALSE) != 0;
      return;
    }
    ACL* acl = reinterpret_cast<ACL*>(acl_.data());
    ok_ = ok_ && InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) != 0;
    for (const Entry& entry : entries) {
      ok_ = ok_ &&
            (entry.allow
                 ? AddAccessAllowedAceEx(acl, ACL_REVISION, entry.flags, entry.rights, entry.sid)
                 : AddAccessDeniedAceEx(acl, ACL_REVISION, entry.flags, entry.rights, entry.sid)) !=
                0;
    }
    ok_ = ok_ && SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) != 0;
  }
  bool ok() const { return ok_; }
  PSECURITY_DESCRIPTOR get() { return &descriptor_; }

 private:
  SECURITY_DESCRIPTOR descriptor_{};
  std::vector<BYTE> acl_;
  bool ok_ = false;
};

// The SID of this process's token user.
std::vector<BYTE> TokenUserSid() {
  HANDLE token = nullptr;
  std::vector<BYTE> sid;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
  BYTE buffer[512];
  DWORD size = 0;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    const BYTE* bytes = static_cast<const BYTE*>(user);
    sid.assign(bytes, bytes + GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

TEST(Win32FileSecurity, TheProcessTrustsItsTokenUserSystemAndAdministratorsAlone) {
  std::vector<BYTE> user = TokenUserSid();
  ASSERT_FALSE(user.empty());
  Sid system(WinLocalSystemSid);
  Sid administrators(WinBuiltinAdministratorsSid);
  Sid everyone(WinWorldSid);
  Sid users(WinBuiltinUsersSid);
  Sid anonymous(WinAnonymousSid);
  Sid stranger(1001);
  const TrustedSids& trusted = processTrustedSids();
  EXPECT_TRUE(trusted.contains(user.data()));
  EXPECT_TRUE(trusted.contains(system.get()));
  EXPECT_TRUE(trusted.contains(administrators.get()));
  for (PSID other : {everyone.get(), users.get(), anonymous.get(), stranger.get()}) {
    EXPECT_FALSE(trusted.contains(other));
  }
  EXPECT_FALSE(trusted.contains(nullptr));
}

// Every owner and access list that decides the answer, judged against a set of two trusted
// SIDs (a user's and Administrators'), as the process's own set is made.
TEST(Win32FileSecurity, AnOwnerAndAnAccessListAreJudgedAsTheProtocolAsks) {
  Sid user(1000);
  Sid administrators(WinBuiltinAdministratorsSid);
  Sid system(WinLocalSystemSid);
  Sid everyone(WinWorldSid);
  Sid users(WinBuiltinUsersSid);
  Sid anonymous(WinAnonymousSid);
  Sid stranger(1001);
  const TrustedSids trusted({user.get(), administrators.get(), system.get()});
  const ACCESS_MASK full = FILE_ALL_ACCESS;
  const ACCESS_MASK read = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
  const std::vector<Entry> privateList = {
      {system.get(), full}, {administrators.get(), full}, {user.get(), full}};

  struct Case {
    const char* what;
    PSID owner;
    std::vector<Entry> entries;
    bool nullDacl;
    bool noDacl;
    bool trustedOwner;
    bool othersMayWrite;
  };
  std::vector<Case> cases = {
      {"the user's private file", user.get(), privateList, false, false, true, false},
      {"a service's file: Administrators own it, users read it",
       administrators.get(),
       {{system.get(), full}, {administrators.get(), full}, {users.get(), read}},
       false,
       false,
       true,
       false},
      {"SYSTEM's file", system.get(), privateList, false, false, true, false},
      {"an empty access list", user.get(), {}, false, false, true, false},
      {"another account's file", stranger.get(), privateList, false, false, false, false},
      // The owner's own entry lets a SID outside the trusted ones write.
      {"Anonymous Logon's file (another Linux user's, under Wine)",
       anonymous.get(),
       {{system.get(), full}, {anonymous.get(), full}, {everyone.get(), read}},
       false,
       false,
       false,
       true},
      {"Everyone's file", everyone.get(), privateList, false, false, false, false},
      {"no owner at all", nullptr, privateList, false, false, false, false},
      {"a NULL access list", user.get(), {}, true, false, true, true},
      {"no access list at all", user.get(), {}, false, true, true, true},
      {"Administrators' file with a NULL access list",
       administrators.get(),
       {},
       true,
       false,
       true,
       true},
      {"everyone may read it",
       user.get(),
       {{user.get(), full}, {everyone.get(), read}},
       false,
       false,
       true,
       false},
      {"users may modify it",
       user.get(),
       {{user.get(), full}, {users.get(), FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE}},
       false,
       false,
       true,
       true},
      {"another account may do anything",
       user.get(),
       {{user.get(), full}, {stranger.get(), full}},
       false,
       false,
       true,
       true},
      {"everyone's write entry only for what a folder's children inherit",
       user.get(),
       {{user.get(), full},
        {everyone.get(), full, true,
         OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE}},
       false,
       false,
       true,
       false},
      {"everyone's write entry inherited by the file",
       user.get(),
       {{user.get(), full}, {everyone.get(), full, true, INHERITED_ACE}},
       false,
       false,
       true,
       true},
      {"everyone denied writing",
       user.get(),
       {{everyone.get(), FILE_GENERIC_WRITE, false}, {user.get(), full}},
       false,
       false,
       true,
       false},
  };
  // Each right that lets someone else change the file, alone in an entry for Everyone.
  const std::pair<const char*, ACCESS_MASK> rights[] = {
      {"FILE_WRITE_DATA", FILE_WRITE_DATA},
      {"FILE_APPEND_DATA", FILE_APPEND_DATA},
      {"WRITE_DAC", WRITE_DAC},
      {"WRITE_OWNER", WRITE_OWNER},
      {"DELETE", DELETE},
      {"GENERIC_WRITE", GENERIC_WRITE},
      {"GENERIC_ALL", GENERIC_ALL},
      {"FILE_DELETE_CHILD", FILE_DELETE_CHILD},
  };
  for (const auto& right : rights) {
    cases.push_back({right.first,
                     user.get(),
                     {{user.get(), full}, {everyone.get(), right.second}},
                     false,
                     false,
                     true,
                     true});
  }
  // Rights that change nothing the protocol reads: attributes, reading, waiting.
  cases.push_back({"attributes and reading",
                   user.get(),
                   {{user.get(), full},
                    {everyone.get(), FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | read | SYNCHRONIZE}},
                   false,
                   false,
                   true,
                   false});

  for (const Case& c : cases) {
    Descriptor descriptor(c.owner, c.entries, c.nullDacl, c.noDacl);
    ASSERT_TRUE(descriptor.ok()) << c.what << ": " << GetLastError();
    const FileTrust trust = judgeDescriptor(descriptor.get(), trusted);
    EXPECT_EQ(trust.trustedOwner, c.trustedOwner) << c.what;
    EXPECT_EQ(trust.othersMayWrite, c.othersMayWrite) << c.what;
  }
  // A descriptor that cannot be read is no one's.
  const FileTrust none = judgeDescriptor(nullptr, trusted);
  EXPECT_FALSE(none.trustedOwner);
  EXPECT_TRUE(none.othersMayWrite);
}

// What info() reports of the file by name (not following links, and following them) and by
// an open handle: all three must agree.
struct Reported {
  std::uint32_t owner;
  bool othersMayWrite;
};
std::vector<Reported> ReportsOf(const std::string& path) {
  std::vector<Reported> reports;
  for (bool follow : {false, true}) {
    const Platform::FileInfo info = fileSystem().info(path, follow);
    EXPECT_EQ(info.type, Platform::FileType::kRegular) << path;
    reports.push_back({info.owner, (info.mode & 0022) != 0});
  }
  Platform::FileError error = Platform::FileError::kNone;
  const Platform::FileHandle file = fileSystem().openToRead(path, error);
  EXPECT_NE(file, Platform::kInvalidFile) << path;
  if (file != Platform::kInvalidFile) {
    const Platform::FileInfo info = fileSystem().info(file);
    reports.push_back({info.owner, (info.mode & 0022) != 0});
    fileSystem().close(file);
  }
  return reports;
}

TEST(Win32FileSecurity, InfoReportsTheOwnerAndWhetherOthersMayWriteARealFile) {
  TestFolder folder;
  enum class Make { kOwn, kEveryoneEntry, kUnixMode0666, kUnixOtherUser };
  struct Case {
    const char* what;
    Make make;
    bool trusted;
    bool othersMayWrite;
  };
  const Case cases[] = {
      {"this process's own file", Make::kOwn, true, false},
      {"a file everyone may write by its access list", Make::kEveryoneEntry, true, true},
      {"a file made 0666 on the Linux side", Make::kUnixMode0666, true, true},
      // Wine gives the other user (Anonymous Logon) an entry with every right.
      {"a file of another Linux user", Make::kUnixOtherUser, false, true},
  };
  const bool underWine = TestSupport::UnixPathOf(folder.path()).has_value();
  for (const Case& c : cases) {
    const std::string name = std::string("file") + std::to_string(static_cast<int>(c.make));
    folder.write(name, "bytes");
    const std::filesystem::path path = folder.filePath(name);
    bool made = true;
    switch (c.make) {
      case Make::kOwn:
        // Under Wine a new file's access list follows the umask: made plain 0644 here.
        made = !underWine || TestSupport::SetUnixMode(path, 0644);
        break;
      case Make::kEveryoneEntry:
        made = TestSupport::LetEveryoneWrite(path);
        break;
      case Make::kUnixMode0666:
        made = underWine && TestSupport::SetUnixMode(path, 0666);
        break;
      case Make::kUnixOtherUser:
        made = underWine && TestSupport::SetUnixMode(path, 0644) &&
               TestSupport::SetUnixOwner(path, 65534);
        break;
    }
    if (!made) {
      std::cout << "[skipped] " << c.what << ": cannot be made here (not Wine, or not root)\n";
      continue;
    }
    for (const Reported& reported : ReportsOf(folder.file(name))) {
      EXPECT_EQ(reported.owner, c.trusted ? fileSystem().userId() : kUntrustedOwner) << c.what;
      EXPECT_EQ(reported.othersMayWrite, c.othersMayWrite) << c.what;
    }
  }
}

}  // namespace
