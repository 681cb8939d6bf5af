// Sharing the runtime file with other processes (runtime_file_protocol.h): the known
// version's checks, the reread, and the lock of merging saves.
//
// THE LOCK (protocol_steps.h: SaveLock): NAME.lock beside the target, whose first
// byte a merging store holds from its look at the file to the end of its save, so that no
// other merging process saves between its reread and its save.
//
// WHO MAY USE IT. The lock file is made by the first merging process, private at first,
// then readable and writable by exactly the classes (user, group, other) that may write the
// runtime file, and given the runtime file's owner and group where this process may. It is
// used only when it is a regular file (never a link) of this user or of the runtime file's
// owner that no class may write that may not write the runtime file. In a sticky
// world-writable folder the entry is looked at before it is opened, so another user's file
// planted there is never opened, and the opened file must be the one looked at. Elsewhere only
// the folder's writers can put anything at the name, and they may replace the runtime file
// itself: the open never follows a link nor blocks, keeps only a regular file, and the
// descriptor's own owner and mode decide, with no look before it. Nothing ever removes it (two
// processes would otherwise lock two files). No handle stays open between calls.
//
// HOW LONG. The lock is waited for at most KAVIX_RUNTIME_OPEN_WAIT_MS, in looks 1 ms apart:
// no lock call waits by itself, so no holder (a hung process, a planted file) can hold a
// store longer. A process that ends holding it holds nobody up: the system drops its locks.
// Looks alone would let a process that saves in a loop take the lock again before a waiter
// looks; so a waiter first takes the second byte (its turn), and a store takes the first byte
// only while nobody else holds the turn (where neither is held, both bytes at once and the
// turn let go at once, FileSystem::tryLockWhileNextFree), otherwise after taking the turn
// itself, waiting while another holds it: the lock then passes in turns.
//
// WHAT IT COSTS a store of an unchanged file on Linux, in a folder that is not sticky and
// world-writable: open and fstat of NAME.lock, the lock and the turn's unlock, one lstat of
// the runtime file once the lock is had (which tells whether it changed and is the save's own
// look at its target, whose folders the look before the lock walked), the unlock and close:
// seven system calls beside the save's own (in a sticky folder, one lstat more).
#include <chrono>
#include <utility>

#include "kavix_runtime.h"
#include "store/protocol/protocol_steps.h"
#include "store/protocol/runtime_file_protocol.h"

namespace Store {
namespace Protocol {
namespace {

using Platform::FileError;
using Platform::FileHandle;
using Platform::FileInfo;
using Platform::FileSystem;
using Platform::FileType;
using Platform::kInvalidFile;

constexpr std::uint64_t kLockByte = 0;
constexpr std::uint64_t kTurnByte = 1;
constexpr unsigned kLookIntervalMs = 1;
constexpr std::uint32_t kWriteBits = 0222;

// The read and write bits of the classes that may write the runtime file (or, where none
// stands yet, the file a save would make).
std::uint32_t LockMode(const Session& session, const Target& target) {
  const bool exists = target.info.type == FileType::kRegular;
  const std::uint32_t writers = (exists ? target.info.mode : session.defaultMode) & kWriteBits;
  return writers | (writers << 1);
}

// Whether a lock file is one to use: see WHO MAY USE IT.
bool Usable(const Session& session, const Target& target, const FileInfo& lock) {
  if (lock.type != FileType::kRegular) return false;
  const bool exists = target.info.type == FileType::kRegular;
  const bool ownerTrusted =
      lock.owner == session.user ||
      (exists && lock.owner == target.info.owner && lock.owner != Platform::kUntrustedOwner);
  return ownerTrusted && (lock.mode & kWriteBits & ~LockMode(session, target)) == 0;
}

bool SameFile(const FileInfo& first, const FileInfo& second) {
  return first.stamped && second.stamped && first.stamp.device == second.stamp.device &&
         first.stamp.identity == second.stamp.identity;
}

// The lock file made where none stood: given the runtime file's owner and group where this
// process may, then its mode (after the owner: a change of owner may clear bits).
void Prepare(FileSystem& files, const Session& session, const Target& target, FileHandle made,
             const FileInfo& info) {
  if (target.info.type == FileType::kRegular &&
      (target.info.owner != session.user || target.info.group != info.group)) {
    files.setOwner(made, target.info.owner, target.info.group);
  }
  files.setMode(made, LockMode(session, target));
}

FileHandle OpenLock(const Session& session, const Target& target) {
  FileSystem& files = Platform::fileSystem();
  const std::string path = target.prefix + LockName(target.name, target.nameLimit);
  // In a sticky world-writable folder (or one that this open did not look at: a link's) the
  // entry is looked at before it is opened, so that another user's file there is never
  // opened. Elsewhere only those who may write the folder can put an entry at the name, and
  // they may rename the runtime file itself: the open looks for itself, never following a
  // link nor blocking, and the descriptor's owner and access decide.
  const bool lookFirst = session.stickyFolder || target.prefix != session.prefix;
  // Twice: a lock file that another process makes between the look and the make is opened.
  for (int attempt = 0; attempt < 2; ++attempt) {
    FileInfo standing;
    standing.type = FileType::kRegular;
    if (lookFirst) {
      standing = files.info(path, false);
      if (!IsMissing(standing) && !Usable(session, target, standing)) return kInvalidFile;
    }
    FileError error = FileError::kNone;
    FileInfo info;
    if (!IsMissing(standing)) {
      const FileHandle opened = files.openLockFile(path, false, error, info);
      if (opened != kInvalidFile) {
        // Where the platform tells no identity of a look by name, the handle's own owner and
        // access decide.
        if (Usable(session, target, info) &&
            (!lookFirst || !standing.stamped || SameFile(standing, info))) {
          return opened;
        }
        files.close(opened);
        return kInvalidFile;
      }
      // Gone since the look, or never there: made below.
      if (error != FileError::kMissing) return kInvalidFile;
    }
    const FileHandle made = files.openLockFile(path, true, error, info);
    if (made != kInvalidFile) {
      Prepare(files, session, target, made, info);
      return made;
    }
    if (error != FileError::kExists) return kInvalidFile;
  }
  return kInvalidFile;
}

// Takes the turn, then the lock, by the deadline; where nobody holds either, both in one
// step that leaves the turn free.
bool Acquire(FileSystem& files, FileHandle file) {
  static_assert(kTurnByte == kLockByte + 1, "the turn is the byte after the lock");
  if (files.tryLockWhileNextFree(file, kLockByte)) return true;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(KAVIX_RUNTIME_OPEN_WAIT_MS);
  bool turn = false;
  for (;;) {
    if (!turn) turn = files.tryLock(file, kTurnByte);
    if (turn && files.tryLock(file, kLockByte)) {
      files.unlock(file, kTurnByte);
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    files.pause(kLookIntervalMs);
  }
  if (turn) files.unlock(file, kTurnByte);
  return false;
}

}  // namespace

SaveLock::SaveLock(const Session& session, const Target& target) {
  try {
    file_ = OpenLock(session, target);
  } catch (...) {
    file_ = kInvalidFile;
  }
  if (file_ == kInvalidFile) return;
  held_ = Acquire(Platform::fileSystem(), file_);
  if (!held_) {
    Platform::fileSystem().close(file_);
    file_ = kInvalidFile;
  }
}

SaveLock::~SaveLock() {
  if (file_ == kInvalidFile) return;
  Platform::fileSystem().unlock(file_, kLockByte);
  Platform::fileSystem().close(file_);
}

}  // namespace Protocol

bool OpenFileChanged() {
  const Protocol::Session& session = Protocol::CurrentSession();
  if (session.path.empty()) return false;
  return session.knownLost || Platform::fileSystem().stamp(session.path) != session.known;
}

ReadResult RereadOpenFile() {
  try {
    Protocol::Session& session = Protocol::CurrentSession();
    Protocol::Target target;
    if (session.path.empty() || !Protocol::LocateForReading(session, target)) {
      ReadResult refused;
      refused.failure = target.refusal;
      if (!session.path.empty()) {
        session.known = Platform::fileSystem().stamp(session.path);
        session.knownLost = false;
      }
      return refused;
    }
    ReadResult read = Protocol::ReadFile(target.path, false);
    if (read.outcome != ReadResult::Outcome::kFailed) {
      session.known = read.stamp;
      session.knownLost = false;
    }
    return read;
  } catch (...) {
    ReadResult failed;
    failed.outcome = ReadResult::Outcome::kFailed;
    failed.failure = ReadFailure::kOutOfMemory;
    return failed;
  }
}

MergeLock::MergeLock() {
  try {
    Protocol::Session& session = Protocol::CurrentSession();
    if (session.path.empty()) return;
    Protocol::Target target;
    if (!Protocol::LocateTarget(session, target)) {
      changed_ = OpenFileChanged();
      return;
    }
    locked_ = new Protocol::LockedTarget(session, std::move(target));
    // Looked at once the lock is had: a save that landed before it is seen.
    locked_->lookedAgain = Protocol::LookAgain(session, locked_->target);
    changed_ = locked_->lookedAgain
                   ? session.knownLost || Protocol::StampOf(locked_->target) != session.known
                   : OpenFileChanged();
  } catch (...) {
    changed_ = true;
  }
}

MergeLock::MergeLock(const std::string& path) {
  try {
    Protocol::Session session;
    Protocol::Target target;
    if (!Protocol::Learn(path, session) || !Protocol::LocateTarget(session, target)) return;
    locked_ = new Protocol::LockedTarget(session, std::move(target));
    changed_ = true;
  } catch (...) {
    locked_ = nullptr;
  }
}

MergeLock::~MergeLock() {
  delete locked_;
}

bool MergeLock::held() const {
  return locked_ != nullptr && locked_->lock.held();
}

const Protocol::Target* MergeLock::lookedAt() const {
  return locked_ != nullptr && locked_->lookedAgain ? &locked_->target : nullptr;
}

}  // namespace Store
