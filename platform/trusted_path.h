// Who may choose where a path leads in a sticky world-writable folder (such as /tmp), where
// anyone may plant an entry and only its owner, the folder's owner or root may remove or
// rename it. The rule, for every component of a path: a link in such a folder is followed,
// and a regular file in it is used, only when the process's user, root or that folder's
// owner owns it; whatever the kernel's fs.protected_symlinks and fs.protected_regular say.
// Outside such folders every owner is trusted: whoever may write the folder may rename its
// entries anyway.
//
// Race-aware: the walk (FileSystem::trustFolder, openLogFile) goes from folder to folder
// through descriptors opened without following links (O_PATH | O_NOFOLLOW), looking at each
// entry with fstatat in the folder it has open, so that what it judged is what it went
// through. A trusted entry in a sticky folder cannot be replaced by anyone the rule does not
// trust, so a later call through the same path reaches the same place. Windows has no sticky
// folders (its FileInfo never has the bit): every folder is trusted there.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace Platform {

// Whether `folder` (as info() reports it) is sticky and writable by every user.
bool isStickyWorldWritable(const FileInfo& folder);

// The rule above for an entry owned by `owner` in a folder owned by `folderOwner`, looked at by
// a process acting as `user`; `stickyWorldWritable` says what isStickyWorldWritable said of the
// folder.
bool mayTrustEntry(bool stickyWorldWritable, std::uint32_t folderOwner, std::uint32_t owner,
                   std::uint32_t user);

// Opens the log file `path` for appending, without blocking, close-on-exec, created readable
// and writable by this user alone: the folders on the way by the rule above, then the name
// itself without following a link at it (a link there is never written through), and only
// where what it opens is a regular file that the rule trusts in its folder. -1 otherwise.
// POSIX only. Never throws.
int openLogFile(const std::string& path);

}  // namespace Platform
