// Who may choose a file's content on Windows, as its security descriptor tells: the answer
// that FileSystem::info gives there as `owner` and as the others-write bits of `mode`, so
// that the protocol asks one question on every platform. Windows only.
//
// A file's owner is trusted when it is one of this process's own SIDs: the process token's
// user and default owner, SYSTEM and BUILTIN\Administrators (a service's files belong to
// Administrators). Someone else may write the file when an allow entry of its access list
// that applies to the file itself gives a SID outside those any right to change its content,
// its access list, its owner or its name: FILE_WRITE_DATA, FILE_APPEND_DATA, WRITE_DAC,
// WRITE_OWNER, DELETE, FILE_DELETE_CHILD (a folder's), GENERIC_WRITE or GENERIC_ALL. A NULL
// access list lets anyone do anything. A descriptor that cannot be read is no one's: its owner
// untrusted, and others may write the file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace Platform {

// The user that FileSystem::userId answers on Windows, and the owner that info reports for a
// file whose owner is trusted.
constexpr std::uint32_t kTrustedOwner = 0;

// What a descriptor says of the file it guards.
struct FileTrust {
  bool trustedOwner = false;   // owned by one of the trusted SIDs
  bool othersMayWrite = true;  // an allow entry lets a SID outside them change it
};

// A set of SIDs, each kept as its own bytes.
class TrustedSids {
 public:
  TrustedSids() = default;
  // Copies every valid SID of `sids`.
  explicit TrustedSids(const std::vector<PSID>& sids);
  bool contains(PSID sid) const;
  std::size_t size() const { return sids_.size(); }

 private:
  std::vector<std::vector<BYTE>> sids_;
};

// This process's trusted SIDs, learned at the first call: the token's user and default owner
// (where the token can be read), SYSTEM and BUILTIN\Administrators.
const TrustedSids& processTrustedSids();

// Judges an owner and an access list against `trusted`; a null `dacl` is a NULL access list.
// Pure: asks nothing of the system beyond the SIDs' bytes.
FileTrust judgeOwnerAndDacl(PSID owner, const ACL* dacl, const TrustedSids& trusted);
// The same of a whole descriptor (absolute or self-relative). A descriptor without an
// access list counts as a NULL one.
FileTrust judgeDescriptor(PSECURITY_DESCRIPTOR descriptor, const TrustedSids& trusted);

// The trust of the file at the wide name (links followed), of the link at the name itself,
// and of an open handle (which needs READ_CONTROL, as GENERIC_READ and GENERIC_WRITE give).
// Each asks the system for the owner and access list once.
FileTrust trustOfName(const std::wstring& name);
FileTrust trustOfLink(const std::wstring& name);
FileTrust trustOfHandle(HANDLE handle);

// Gives the open `file` (opened with READ_CONTROL, WRITE_DAC and WRITE_OWNER) the owner and
// the access list of the file at the wide name `model`, as they stand, the access list's
// protection from inheritance included. False when either cannot be read or given: only a
// privileged process may give a file to an owner that is not one of its own SIDs. May throw
// std::bad_alloc.
bool copySecurity(const std::wstring& model, HANDLE file);

// Puts `trust` into `info`: owner kTrustedOwner or kUntrustedOwner, and the 0022 bits of
// `mode` set when others may write.
void applyTrust(const FileTrust& trust, FileInfo& info);

}  // namespace Platform
