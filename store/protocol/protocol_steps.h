// The steps of the runtime file protocol, shared by its files (runtime_file_protocol.h
// describes the protocol): the names it makes, what a save learns once and checks each
// time, and the save itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "store/protocol/runtime_file_protocol.h"

namespace Store {
namespace Protocol {

// ---- Names (protocol_names.cpp) ----

// The suffixes of the names the protocol makes beside the runtime file NAME (the one place
// they are spelled): NAME.bad, the rejected copy; NAME.<pid>.<ns>.<r>.tmp, a save's
// temporary file; NAME.lock, the lock file of merging saves.
inline constexpr char kRejectedSuffix[] = ".bad";
inline constexpr char kTemporarySuffix[] = ".tmp";
inline constexpr char kLockSuffix[] = ".lock";

// A temporary file's name, parsed.
struct TemporaryTag {
  std::uint32_t processId = 0;
  std::uint32_t space = 0;  // the maker's machine and process-id namespace
};

// The name of a temporary of the runtime file `name`, fitting `limit` (nameLength units).
std::string TemporaryName(const std::string& name, std::size_t limit, std::uint32_t processId,
                          std::uint32_t space, std::uint64_t random);
// The name of the rejected copy of the runtime file `name`, fitting `limit`.
std::string RejectedName(const std::string& name, std::size_t limit);
// The name of the lock file of the runtime file `name`, fitting `limit`.
std::string LockName(const std::string& name, std::size_t limit);
// Whether `entry` is a temporary of the runtime file `name` (either form); `tag` gets its
// maker.
bool ParseTemporaryName(const std::string& entry, const std::string& name, std::size_t limit,
                        TemporaryTag& tag);
// Whether `entry` is the rejected copy of the runtime file `name` (either form).
bool IsRejectedName(const std::string& entry, const std::string& name, std::size_t limit);
// The folder part of `path` with its trailing separator (empty for the current folder), and
// the name after it.
void SplitPath(const std::string& path, std::string& prefix, std::string& name);
// The folder of a prefix that SplitPath made ("." for the current one).
std::string FolderOf(const std::string& prefix);
// Whether a link's text is an absolute path.
bool IsAbsolute(const std::string& path);

// ---- What a save learns once and checks each time (runtime_file_protocol.cpp) ----

// What an open learns of the file once, for every save of that open, and the little that
// its saves then keep (the counter of saves, a temporary kept beside a torn file, whether the
// unreadable file is left as it is).
struct Session {
  std::string path;    // absolutePath of what the host named: every step uses it as it is
  std::string prefix;  // its folder, with the separator
  std::string name;
  std::size_t nameLimit = 255;
  std::uint32_t processId = 0;
  std::uint32_t user = 0;
  std::uint32_t space = 0;
  std::uint32_t defaultMode = 0644;
  // No file this open writes may grow past this (RLIMIT_FSIZE as the open found it): a
  // write beyond it would end the host by SIGXFSZ.
  std::uint64_t fileSizeLimit = UINT64_MAX;
  bool replaceCanLeaveNoFile = false;
  // Whether the folder is sticky and world-writable, and its owner: links and regular
  // files in it are used only when the process's user or this owner owns them.
  bool stickyFolder = false;
  std::uint32_t folderOwner = 0;
  std::uint64_t seed = 0;
  std::uint64_t saves = 0;
  // The complete temporary beside a file that an in-place write left torn, kept until a
  // later save lands.
  std::string keptTemporary;
  // Set when an unreadable file could not be copied aside because a file that this process
  // may not remove (another user's, in a sticky folder) holds the rejected copy's name, or
  // because the copy would pass the file size limit: no save of this open overwrites the
  // unreadable file.
  bool keepFileAsItIs = false;
  // Which version of the file this process last read, saved or found at the path (exists
  // false: nothing stood there). A save that finds another version there replaces another
  // process's changes.
  Platform::FileStamp known;
  // Set where memory ran out telling the version a save made: nothing is known, so the next
  // save cannot tell what it replaces, and the file counts as changed until read again.
  bool knownLost = false;
};

// The session of the runtime file that the store has open (empty path: none).
Session& CurrentSession();

// Learns `path`'s facts; false for a path that names no file (empty, a folder's name).
bool Learn(const std::string& path, Session& session);

// Where a save of the session's file goes, checked at every save.
struct Target {
  std::string path;
  std::string prefix;
  std::string name;
  std::size_t nameLimit = 255;
  Platform::FileInfo info;  // what stands at `path` (never a link but a dangling one)
  // Why LocateTarget refused the path: kNotTrusted (another user's link or regular file in
  // a sticky world-writable folder), kNotRegularFile (a last component that names a stream of a
  // file, Windows "name:stream", refused like a folder at the path), kNoPermission or kOther (a
  // look at a name failed otherwise than "missing", then `lookFailed`; kOther for a loop of
  // links too).
  ReadFailure refusal = ReadFailure::kNone;
  bool lookFailed = false;
};

// Decides the one path that every step of a save, an open and a read uses. False (and
// `target.refusal`) where nothing may be read or written there: another
// user's link or regular file in a sticky world-writable folder, a loop of links, a name that could
// not be looked at, a stream of a file.
bool LocateTarget(const Session& session, Target& target);
// LocateTarget for a read (an open's, the tool's): where only a look failed, the path as
// named is read, and the read says what it finds; saves still wait for a look that
// succeeds. False where nothing may be read: another user's link or file in a shared
// folder, a loop of links.
bool LocateForReading(const Session& session, Target& target);
// Looks again at a target that LocateTarget found at the session's own path (no link on the
// way), where the folders' walk still stands (a merging store's look once it holds the lock):
// true, with `target.info` the new look and stamped, where what stands there now is what
// LocateTarget would take there (nothing, or a regular file of a trusted owner); false,
// changing nothing, where only LocateTarget can tell (a link's target, a link or another
// entry now, a failed look).
bool LookAgain(const Session& session, Target& target);
// Whether `owner` may choose what is read from a sticky world-writable folder owned by
// `folderOwner` (outside such a folder anyone may): the process's user, root or the folder's
// owner (Platform::mayTrustEntry, the one statement of the rule).
bool TrustedOwner(const Session& session, bool stickyFolder, std::uint32_t folderOwner,
                  std::uint32_t owner);
// Whether an entry named like a temporary of the target can be a real save of that file: a
// regular file owned by the process's user or by the target's owner. Anything else never
// makes an open wait, never stops the rejected copy, and is never adopted nor removed.
bool MayBeSave(const Session& session, const Target& target, const Platform::FileInfo& entry);
// Whether the look at a name found nothing there (not: the look failed).
bool IsMissing(const Platform::FileInfo& info);
// Whether what stands at the target may be replaced or written at all: nothing, or a
// regular file within the size limit (a dangling link counts as nothing).
bool MayBeSaved(const Target& target);
// Why a save may not go to the target, for a target that LocateTarget refused (a stream or
// another user's entry in a sticky world-writable folder: not a file; a failed look: its error; a
// loop of links: not a file) or that MayBeSaved rejects (too large; what stands there could not be
// told, with its error; otherwise not a file).
FileOutcome RefusalOf(const Target& target);

// An outcome of `kind` with no error.
FileOutcome OutcomeOf(FileOutcome::Kind kind);

// A fresh temporary name's random part.
std::uint64_t NextRandom(Session& session);

// What a save decides before it writes anything, from the checks it makes in their order:
// the size limit, an unreadable file kept as it is, the process's file size limit, the locate
// step, what stands at the target, a missing file that had to be, a read-only file. The save
// acts on it and the plan (PlanSave) describes it, so that the two cannot disagree.
struct SaveDecision {
  FileOutcome refusal;   // kSaved: the save goes ahead; otherwise what the save reports
  bool located = false;  // whether the locate step found the target
  Target target;
};
// `located`, where given, stands for the locate step: a target that LookAgain just looked at.
SaveDecision DecideSave(const Session& session, std::uint64_t byteCount, bool onlyIfMissing,
                        const Target* located = nullptr);

// Saves `bytes` over the target by replacing it, or in place (see the protocol). With
// `onlyIfMissing`, the file is made only while nothing stands there, never replaced. A save
// that lands tells whether it replaced a version other than `session.known`, and makes what
// it saved the known version. `located` as for DecideSave.
FileOutcome Save(Session& session, const SaveBytes& bytes, bool onlyIfMissing,
                 const Target* located = nullptr);
// Which version stands at the target: the locate step's own look where it tells (POSIX),
// else one more look.
Platform::FileStamp StampOf(const Target& target);

// The lock of merging saves (runtime_file_sharing.cpp): the exclusive lock of NAME.lock beside
// the target, held from construction until destruction where it could be had within
// KAVIX_RUNTIME_OPEN_WAIT_MS.
class SaveLock {
 public:
  SaveLock(const Session& session, const Target& target);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  bool held() const { return held_; }

 private:
  Platform::FileHandle file_ = Platform::kInvalidFile;
  bool held_ = false;
};
// A merging store's lock with the target it was taken for.
struct LockedTarget {
  LockedTarget(const Session& session, Target located)
      : target(std::move(located)), lock(session, target) {}
  Target target;
  SaveLock lock;
  // Whether `target` is LookAgain's look once the lock was had: the save under the lock then
  // goes there without walking the folders again.
  bool lookedAgain = false;
};
// Keeps `bytes` (the unreadable file at the target) as the rejected copy beside it, a new
// private file of this process (see the protocol). Returns whether the copy was made.
bool KeepRejectedCopy(Session& session, const Target& target, const std::string& bytes);

// ---- Reading (runtime_file_reading.cpp) ----

// ReadRuntimeFile, keeping the bytes of an accepted file too when `keepBytes`.
ReadResult ReadFile(const std::string& path, bool keepBytes);

}  // namespace Protocol
}  // namespace Store
