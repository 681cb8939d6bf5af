// Who may choose a file's content on Windows (file_security_win32.h): the process's trusted
// SIDs, the judgement of an owner and an access list, and the one query per file.
#include "platform/file_security_win32.h"

#include <memory>
#include <new>

namespace Platform {

namespace {

constexpr SECURITY_INFORMATION kAskedParts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
// Every right that lets a SID change what the file holds or who may: its data, its access
// list, its owner, its name (delete), or a folder's entries.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD |
                                     WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_WRITE | GENERIC_ALL;
// Room for the descriptor of an ordinary file (an owner and a few entries), so that one call
// reads it; a larger one takes a second call with a buffer of its size.
constexpr DWORD kLocalDescriptorBytes = 1024;
constexpr std::uint32_t kOthersWriteBits = 0022;

void addSid(std::vector<PSID>& sids, PSID sid) {
  if (sid != nullptr) sids.push_back(sid);
}

// The SID in the token's information of `kind` (TokenUser or TokenOwner); false when the
// token cannot tell. `buffer` holds it.
PSID tokenSid(HANDLE token, TOKEN_INFORMATION_CLASS kind, std::vector<BYTE>& buffer) {
  DWORD needed = 0;
  GetTokenInformation(token, kind, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  buffer.assign(needed, 0);
  if (!GetTokenInformation(token, kind, buffer.data(), needed, &needed)) return nullptr;
  if (kind == TokenUser) return reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  return reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
}

TrustedSids learnProcessSids() {
  std::vector<PSID> sids;
  std::vector<BYTE> user;
  std::vector<BYTE> owner;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    addSid(sids, tokenSid(token, TokenUser, user));
    addSid(sids, tokenSid(token, TokenOwner, owner));
    CloseHandle(token);
  }
  alignas(8) BYTE system[SECURITY_MAX_SID_SIZE];
  alignas(8) BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof system;
  if (CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size)) addSid(sids, system);
  size = sizeof administrators;
  if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) {
    addSid(sids, administrators);
  }
  return TrustedSids(sids);
}

// The SID and rights of an allow entry that applies to the object itself; false for any
// other entry (denials, audits, entries only for what the folder's children inherit).
bool allowEntry(const ACE_HEADER* header, PSID& sid, ACCESS_MASK& rights) {
  if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) return false;
  switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
      // The callback entry starts as the plain one does: mask, then the SID.
      auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(const_cast<ACE_HEADER*>(header));
      sid = &allowed->SidStart;
      rights = allowed->Mask;
      return true;
    }
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
      // Files take no object entries; one there is judged as granting to someone else.
      auto* allowed = reinterpret_cast<ACCESS_ALLOWED_OBJECT_ACE*>(const_cast<ACE_HEADER*>(header));
      sid = nullptr;
      rights = allowed->Mask;
      return true;
    }
    default:
      return false;
  }
}

// Reads the owner and access list by `query` (a call in the manner of GetFileSecurityW:
// buffer, its size, the size needed) and judges them; a failure is no one's file.
template <typename Query>
FileTrust askDescriptor(Query query) {
  alignas(8) BYTE local[kLocalDescriptorBytes];
  DWORD needed = 0;
  if (query(local, sizeof local, &needed)) {
    return judgeDescriptor(local, processTrustedSids());
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= sizeof local) return FileTrust{};
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (buffer == nullptr || !query(buffer.get(), needed, &needed)) return FileTrust{};
  return judgeDescriptor(buffer.get(), processTrustedSids());
}

}  // namespace

TrustedSids::TrustedSids(const std::vector<PSID>& sids) {
  for (PSID sid : sids) {
    if (sid == nullptr || !IsValidSid(sid)) continue;
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    sids_.emplace_back(bytes, bytes + GetLengthSid(sid));
  }
}

bool TrustedSids::contains(PSID sid) const {
  if (sid == nullptr || !IsValidSid(sid)) return false;
  for (const std::vector<BYTE>& kept : sids_) {
    if (EqualSid(sid, const_cast<BYTE*>(kept.data()))) return true;
  }
  return false;
}

const TrustedSids& processTrustedSids() {
  static const TrustedSids sids = learnProcessSids();
  return sids;
}

FileTrust judgeOwnerAndDacl(PSID owner, const ACL* dacl, const TrustedSids& trusted) {
  FileTrust trust;
  trust.trustedOwner = trusted.contains(owner);
  if (dacl == nullptr) return trust;  // a NULL access list: anyone may do anything
  ACL* list = const_cast<ACL*>(dacl);
  trust.othersMayWrite = false;
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(list, index, &entry)) {
      trust.othersMayWrite = true;  // an entry that cannot be read may grant anything
      break;
    }
    PSID sid = nullptr;
    ACCESS_MASK rights = 0;
    if (!allowEntry(static_cast<const ACE_HEADER*>(entry), sid, rights)) continue;
    if ((rights & kWriteRights) != 0 && !trusted.contains(sid)) {
      trust.othersMayWrite = true;
      break;
    }
  }
  return trust;
}

FileTrust judgeDescriptor(PSECURITY_DESCRIPTOR descriptor, const TrustedSids& trusted) {
  if (descriptor == nullptr || !IsValidSecurityDescriptor(descriptor)) return FileTrust{};
  PSID owner = nullptr;
  BOOL ownerDefaulted = FALSE;
  BOOL present = FALSE;
  BOOL daclDefaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) ||
      !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &daclDefaulted)) {
    return FileTrust{};
  }
  return judgeOwnerAndDacl(owner, present ? dacl : nullptr, trusted);
}

FileTrust trustOfName(const std::wstring& name) {
  if (name.empty()) return FileTrust{};
  return askDescriptor([&name](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetFileSecurityW(name.c_str(), kAskedParts, buffer, size, needed) != 0;
  });
}

FileTrust trustOfLink(const std::wstring& name) {
  const HANDLE link = CreateFileW(
      name.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (link == INVALID_HANDLE_VALUE) return FileTrust{};
  const FileTrust trust = trustOfHandle(link);
  CloseHandle(link);
  return trust;
}

FileTrust trustOfHandle(HANDLE handle) {
  return askDescriptor([handle](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetKernelObjectSecurity(handle, kAskedParts, buffer, size, needed) != 0;
  });
}

bool copySecurity(const std::wstring& model, HANDLE file) {
  if (model.empty()) return false;
  DWORD needed = 0;
  GetFileSecurityW(model.c_str(), kAskedParts, nullptr, 0, &needed);
  if (needed == 0) return false;
  // Out of memory is the save's to report (std::bad_alloc), not a reason to write in place.
  std::vector<BYTE> descriptor(needed);
  if (!GetFileSecurityW(model.c_str(), kAskedParts, descriptor.data(), needed, &needed)) {
    return false;
  }
  // Owner first: where it cannot be given, the file keeps the access its folder passed on.
  return SetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, descriptor.data()) != 0 &&
         SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data()) != 0;
}

void applyTrust(const FileTrust& trust, FileInfo& info) {
  info.owner = trust.trustedOwner ? kTrustedOwner : kUntrustedOwner;
  if (trust.othersMayWrite) info.mode |= kOthersWriteBits;
}

}  // namespace Platform
