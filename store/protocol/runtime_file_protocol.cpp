// The save of the runtime file protocol (runtime_file_protocol.h): what it learns once, what
// it checks each time, the durable replace and its in-place fallback.
#include "store/protocol/runtime_file_protocol.h"

#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/trusted_path.h"
#include "store/protocol/protocol_steps.h"

namespace Store {
namespace Protocol {
namespace {

using Platform::FileError;
using Platform::FileHandle;
using Platform::FileInfo;
using Platform::FileSystem;
using Platform::FileType;
using Platform::kInvalidFile;

// Random names collide only when a file of that name is already there; a few fresh names
// are plenty, and a folder where files cannot be made at all fails on the first.
constexpr int kTemporaryNameAttempts = 4;
// As many links as the kernel itself follows before it gives up (ELOOP).
constexpr int kMaxLinkHops = 40;

using Kind = FileOutcome::Kind;

// The outcome of a step that just failed with `error` (kNone: the system's error tells). The
// system's code is kept only where it means that error, so that a text never names a cause
// that did not happen.
FileOutcome FailedStep(Kind kind, FileError error) {
  FileOutcome outcome;
  outcome.kind = kind;
  const int code = Platform::lastSystemError();
  if (error == FileError::kNone)
    error = code != 0 ? Platform::fileErrorOf(code) : FileError::kOther;
  outcome.error = error;
  outcome.systemError = code != 0 && Platform::fileErrorOf(code) == error ? code : 0;
  return outcome;
}

// Writes all of `bytes` from the file's start, flushes and closes; closed whatever fails.
// `failure` gets the first step that failed.
// A save's blocks written to one file, in order; `error` keeps the first failure's.
class FileSink final : public Orlo::ByteSink {
 public:
  FileSink(FileSystem& files, FileHandle file) : files_(files), file_(file) {}
  bool put(const char* data, std::size_t size) override {
    return files_.write(file_, data, size, error);
  }
  FileError error = FileError::kNone;

 private:
  FileSystem& files_;
  const FileHandle file_;
};

bool FillAndClose(FileSystem& files, FileHandle file, const SaveBytes& bytes,
                  FileOutcome& failure) {
  FileSink sink(files, file);
  bool written = bytes.writeTo(sink);
  const FileError error = sink.error;
  if (!written) {
    failure = FailedStep(Kind::kFailed, error);
  } else {
    Platform::clearSystemError();
    if (!files.flush(file)) {
      written = false;
      failure = FailedStep(Kind::kFailed, FileError::kNone);
    }
  }
  if (written) Platform::clearSystemError();
  const bool closed = files.close(file);
  if (written && !closed) failure = FailedStep(Kind::kFailed, FileError::kNone);
  return written && closed;
}

enum class InPlace { kUntouched, kTorn, kDone };

// The file at the target, emptied and written where it stands. `failure` gets why not.
InPlace WriteInPlace(FileSystem& files, const Target& target, const SaveBytes& bytes, bool create,
                     FileOutcome& failure) {
  FileError error = FileError::kNone;
  const FileHandle file = files.openForWriting(target.path, create, error);
  if (file == kInvalidFile) {
    failure = FailedStep(create ? Kind::kCannotCreate : Kind::kFailed, error);
    return InPlace::kUntouched;
  }
  Platform::clearSystemError();
  if (!files.setSize(file, 0)) {
    failure = FailedStep(Kind::kFailed, FileError::kNone);
    files.close(file);
    return InPlace::kTorn;  // perhaps part way
  }
  return FillAndClose(files, file, bytes, failure) ? InPlace::kDone : InPlace::kTorn;
}

// Removes the temporary that an earlier in-place write that failed part way kept.
void RemoveKeptTemporary(FileSystem& files, Session& session) {
  if (session.keptTemporary.empty()) return;
  files.remove(session.keptTemporary);
  session.keptTemporary.clear();
}

// A new private temporary beside the target; `path` gets its name. `error` tells why none
// could be made.
FileHandle CreateTemporary(FileSystem& files, Session& session, const Target& target,
                           std::string& path, FileError& error) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    path = target.prefix + TemporaryName(target.name, target.nameLimit, session.processId,
                                         session.space, NextRandom(session));
    const FileHandle file = files.createNew(path, error);
    if (file != kInvalidFile) return file;
    if (error != FileError::kExists) break;  // not a name collision: no name will do
  }
  path.clear();
  return kInvalidFile;
}

enum class Filled { kNoTemporary, kFull, kFailed, kPrivate, kLikeTarget };

// Makes and fills the temporary: given the target's access where one exists (kLikeTarget),
// or kept private where it could not be given (kPrivate: the save must write in place).
// `failure` gets why none could be made or filled.
Filled FillTemporary(FileSystem& files, Session& session, const Target& target,
                     const SaveBytes& bytes, std::string& path, FileOutcome& failure) {
  FileError error = FileError::kNone;
  const FileHandle file = CreateTemporary(files, session, target, path, error);
  if (file == kInvalidFile) {
    failure = FailedStep(Kind::kCannotCreate, error);
    // A full disk or quota is a failed write: writing in place would tear the good file.
    return error == FileError::kNoSpace ? Filled::kFull : Filled::kNoTemporary;
  }
  bool likeTarget = true;
  if (target.info.type == FileType::kRegular) {
    likeTarget = files.copyAccess(target.path, target.info, file);
    // Whatever part of the access was given, the temporary is private again until the
    // in-place write: never wider than the target, never another user's to change.
    if (!likeTarget) files.setMode(file, 0600);
  } else {
    files.setMode(file, session.defaultMode);
  }
  if (!FillAndClose(files, file, bytes, failure)) {
    files.remove(path);
    return Filled::kFailed;
  }
  return likeTarget ? Filled::kLikeTarget : Filled::kPrivate;
}

// The in-place fallback where a complete temporary stands beside the target: the temporary
// goes only once the target holds the new content, so a crash between leaves a document
// that the next open reads or adopts. One that a failed write left torn keeps its temporary
// until the next save lands (or, should this process end first, the next open adopts it).
FileOutcome WriteInPlaceBesideTemporary(FileSystem& files, Session& session, const Target& target,
                                        const SaveBytes& bytes, const std::string& temporary,
                                        bool create) {
  FileOutcome outcome = OutcomeOf(Kind::kSavedInPlace);
  const InPlace written = WriteInPlace(files, target, bytes, create, outcome);
  if (written == InPlace::kTorn) {
    RemoveKeptTemporary(files, session);
    session.keptTemporary = temporary;
    return outcome;
  }
  files.remove(temporary);
  if (written == InPlace::kDone) RemoveKeptTemporary(files, session);
  return outcome;
}

// `target` gets where the save goes and `before` which version stood there, once located.
FileOutcome SaveSteps(Session& session, const SaveBytes& bytes, bool onlyIfMissing,
                      const Target* located, Target& target, Platform::FileStamp& before) {
  FileSystem& files = Platform::fileSystem();
  const SaveDecision decision = DecideSave(session, bytes.size(), onlyIfMissing, located);
  if (decision.refusal.kind != Kind::kSaved) return decision.refusal;
  target = decision.target;
  before = StampOf(target);
  const bool exists = target.info.type == FileType::kRegular;

  std::string temporary;
  FileOutcome outcome;
  switch (FillTemporary(files, session, target, bytes, temporary, outcome)) {
    case Filled::kFull:
    case Filled::kFailed:
      return outcome;
    case Filled::kNoTemporary:
      // A folder the process may not write: the file itself is written, and a crash during
      // the write tears it.
      if (onlyIfMissing && !IsMissing(files.info(target.path, false))) {
        return OutcomeOf(Kind::kExists);
      }
      outcome = OutcomeOf(Kind::kSavedInPlace);
      WriteInPlace(files, target, bytes, !exists, outcome);
      return outcome;
    case Filled::kPrivate:
      // Another user's file that this one may write, but not give back to its owner, or
      // one whose access list cannot be copied: written where it stands, it keeps both.
      return WriteInPlaceBesideTemporary(files, session, target, bytes, temporary, false);
    case Filled::kLikeTarget:
      break;
  }
  FileError error = FileError::kNone;
  // Made before the rename: once the file is in place, nothing may fail for want of memory.
  const std::string folder = FolderOf(target.prefix);
  const bool moved = onlyIfMissing ? files.placeNew(temporary, target.path)
                                   : files.replace(temporary, target.path, error);
  if (!moved) {
    if (onlyIfMissing) {
      files.remove(temporary);
      return OutcomeOf(Kind::kExists);
    }
    // A rename that another handle or a mount point refuses: in place, temporary kept.
    return WriteInPlaceBesideTemporary(files, session, target, bytes, temporary, !exists);
  }
  // The file is in its place either way; a folder that could not be flushed is a note.
  Platform::clearSystemError();
  if (!files.syncFolder(folder)) outcome = FailedStep(Kind::kNotFlushed, FileError::kIo);
  RemoveKeptTemporary(files, session);
  return outcome;
}

}  // namespace

SaveDecision DecideSave(const Session& session, std::uint64_t byteCount, bool onlyIfMissing,
                        const Target* located) {
  SaveDecision decision;
  FileOutcome& refusal = decision.refusal;
  const auto locate = [&] {
    if (located == nullptr) return LocateTarget(session, decision.target);
    decision.target = *located;
    return true;
  };
  if (byteCount > kMaxRuntimeFileBytes) {
    refusal = OutcomeOf(Kind::kTooLarge);
  } else if (session.keepFileAsItIs) {
    refusal = OutcomeOf(Kind::kKeptAsItIs);
  } else if (byteCount > session.fileSizeLimit) {
    // Past the file size limit the kernel would end the host (SIGXFSZ): no file is begun.
    refusal = OutcomeOf(Kind::kFailed);
    refusal.error = FileError::kFileSizeLimit;
  } else if (!(decision.located = locate()) || !MayBeSaved(decision.target)) {
    refusal = RefusalOf(decision.target);
  } else if (decision.target.info.type == FileType::kRegular) {
    if (onlyIfMissing) {
      refusal = OutcomeOf(Kind::kExists);
    } else if (!Platform::fileSystem().mayWrite(decision.target.path)) {
      // A rename would get past a file's read-only mode; writing in place respects it.
      refusal = OutcomeOf(Kind::kReadOnly);
    }
  }
  return decision;
}

FileOutcome OutcomeOf(FileOutcome::Kind kind) {
  FileOutcome outcome;
  outcome.kind = kind;
  return outcome;
}

std::string FolderOf(const std::string& prefix) {
  return prefix.empty() ? std::string(".") : prefix;
}

Session& CurrentSession() {
  static Session session;
  return session;
}

bool KeepRejectedCopy(Session& session, const Target& target, const std::string& bytes) {
  try {
    // A copy past the file size limit would end the host, and no later copy can pass it:
    // the unreadable file is then never overwritten by this open's saves.
    if (bytes.size() > session.fileSizeLimit) {
      session.keepFileAsItIs = true;
      return false;
    }
    FileSystem& files = Platform::fileSystem();
    const std::string copy = target.prefix + RejectedName(target.name, target.nameLimit);
    const FileInfo standing = files.info(copy, false);
    if (standing.type == FileType::kFolder || standing.type == FileType::kOther) return false;
    std::string temporary;
    FileError error = FileError::kNone;
    const FileHandle file = CreateTemporary(files, session, target, temporary, error);
    if (file == kInvalidFile) return false;
    // Never readable by more users than the file it copies.
    const std::uint32_t sourceMode =
        target.info.type == FileType::kRegular ? target.info.mode : 0600;
    files.setMode(file, sourceMode & session.defaultMode & 0666);
    FileOutcome failure;
    bool kept = FillAndClose(files, file, bytes, failure);
    // What stands at the name (an older copy, a link, another user's file) is removed, not
    // written into; one that cannot be removed keeps the name.
    if (kept && standing.type != FileType::kMissing && !files.remove(copy)) {
      session.keepFileAsItIs = true;
      kept = false;
    }
    kept = kept && files.placeNew(temporary, copy);
    if (!kept) {
      files.remove(temporary);
      return false;
    }
    files.syncFolder(FolderOf(target.prefix));
    return true;
  } catch (...) {
    return false;
  }
}

bool Learn(const std::string& path, Session& session) {
  FileSystem& files = Platform::fileSystem();
  Session learned;
  learned.path = files.absolutePath(path);
  if (path.empty() || learned.path.empty()) return false;
  SplitPath(learned.path, learned.prefix, learned.name);
  if (learned.name.empty()) return false;
  const std::string folder = FolderOf(learned.prefix);
  learned.nameLimit = files.nameLimit(folder);
  learned.processId = files.processId();
  learned.user = files.userId();
  learned.space = files.processNamespace();
  learned.defaultMode = files.defaultMode();
  learned.fileSizeLimit = files.fileSizeLimit();
  learned.replaceCanLeaveNoFile = files.replaceCanLeaveNoFile();
  const FileInfo folderInfo = files.info(folder, true);
  learned.stickyFolder = Platform::isStickyWorldWritable(folderInfo);
  learned.folderOwner = folderInfo.owner;
  learned.seed = files.randomBits();
  session = std::move(learned);
  return true;
}

bool TrustedOwner(const Session& session, bool stickyFolder, std::uint32_t folderOwner,
                  std::uint32_t owner) {
  return Platform::mayTrustEntry(stickyFolder, folderOwner, owner, session.user);
}

bool MayBeSave(const Session& session, const Target& target, const FileInfo& entry) {
  if (entry.type != FileType::kRegular) return false;
  // kUntrustedOwner stands for every owner that Windows does not trust: two such files need
  // not share one.
  return entry.owner == session.user ||
         (target.info.type == FileType::kRegular && entry.owner == target.info.owner &&
          entry.owner != Platform::kUntrustedOwner);
}

bool IsMissing(const FileInfo& info) {
  return info.type == FileType::kMissing &&
         (info.error == FileError::kNone || info.error == FileError::kMissing);
}

bool LocateTarget(const Session& session, Target& target) {
  FileSystem& files = Platform::fileSystem();
  std::string current = session.path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    std::string prefix, name;
    SplitPath(current, prefix, name);
    // A stream holds no runtime file, and no temporary can be made as one: never looked at,
    // read or written, like a folder at the path.
    if (Platform::namesStream(name)) {
      target.refusal = ReadFailure::kNotRegularFile;
      return false;
    }
    // Every folder on the way by the same rule as the last component: another user's link
    // in a sticky world-writable folder never leads a read or a save anywhere.
    FileError walkError = FileError::kNone;
    switch (files.trustFolder(FolderOf(prefix), walkError)) {
      case Platform::FolderTrust::kRefused:
        target.refusal = ReadFailure::kNotTrusted;
        return false;
      case Platform::FolderTrust::kLookFailed:
        target.refusal = walkError == FileError::kNoPermission ? ReadFailure::kNoPermission
                                                               : ReadFailure::kOther;
        target.lookFailed = true;
        return false;
      case Platform::FolderTrust::kTrusted:
      case Platform::FolderTrust::kMissing:
        break;
    }
    const FileInfo at = files.info(current, false);
    // A look that failed (I/O error, no search permission, a stale handle) says nothing
    // about what stands there: nothing is written until a look succeeds.
    if (at.type == FileType::kMissing && !IsMissing(at)) {
      target.refusal =
          at.error == FileError::kNoPermission ? ReadFailure::kNoPermission : ReadFailure::kOther;
      target.lookFailed = true;
      return false;
    }
    // In a sticky world-writable folder only this user's and the folder owner's links lead
    // on and only their regular files are used, whatever the kernel's settings
    // (protected_symlinks, protected_regular): anyone may plant an entry there, and no one
    // but its owner may remove it.
    bool sticky = session.stickyFolder;
    std::uint32_t folderOwner = session.folderOwner;
    if (hop > 0 && (at.type == FileType::kLink || at.type == FileType::kRegular)) {
      const FileInfo folder = files.info(FolderOf(prefix), true);
      sticky = Platform::isStickyWorldWritable(folder);
      folderOwner = folder.owner;
    }
    const bool owned = at.type == FileType::kLink || at.type == FileType::kRegular;
    if (owned && !TrustedOwner(session, sticky, folderOwner, at.owner)) {
      target.refusal = ReadFailure::kNotTrusted;
      return false;
    }
    if (at.type != FileType::kLink) {
      target.path = current;
      target.prefix = prefix;
      target.name = name;
      target.nameLimit = hop == 0 ? session.nameLimit : files.nameLimit(FolderOf(target.prefix));
      target.info = at;
      return !name.empty();
    }
    const std::string text = files.readLink(current);
    if (text.empty()) {
      // A link whose target cannot be told (a dangling Windows link): the link itself.
      target.path = current;
      target.prefix = prefix;
      target.name = name;
      target.nameLimit = files.nameLimit(FolderOf(prefix));
      target.info = FileInfo{};
      return !name.empty();
    }
    current = IsAbsolute(text) ? text : prefix + text;
  }
  target.refusal = ReadFailure::kOther;
  return false;  // a loop of links: nothing can be made there
}

bool LocateForReading(const Session& session, Target& target) {
  if (LocateTarget(session, target)) return true;
  if (!target.lookFailed) return false;
  target.path = session.path;
  target.prefix = session.prefix;
  target.name = session.name;
  target.nameLimit = session.nameLimit;
  target.info = FileInfo{};
  return true;
}

bool LookAgain(const Session& session, Target& target) {
  if (target.path != session.path) return false;
  FileSystem& files = Platform::fileSystem();
  FileInfo at = files.info(target.path, false);
  // LocateTarget's rules for what stands at the open's own path: nothing, or a regular file
  // of an owner trusted in its folder. Anything else (a link now, a failed look, another
  // user's file made since in a sticky world-writable folder) is for LocateTarget to judge.
  const bool usable = at.type == FileType::kRegular ? TrustedOwner(session, session.stickyFolder,
                                                                   session.folderOwner, at.owner)
                                                    : IsMissing(at);
  if (!usable) return false;
  if (!at.stamped) {
    at.stamp = files.stamp(target.path);
    at.stamped = true;
  }
  target.info = at;
  return true;
}

FileOutcome RefusalOf(const Target& target) {
  // LocateTarget's refusals: a stream or another user's entry in a sticky world-writable folder
  // stands where no runtime file may be, and a look that failed is that look's error.
  if (target.refusal == ReadFailure::kNotRegularFile ||
      target.refusal == ReadFailure::kNotTrusted) {
    return OutcomeOf(Kind::kNotAFile);
  }
  if (target.lookFailed) {
    FileOutcome outcome = OutcomeOf(Kind::kFailed);
    outcome.error =
        target.refusal == ReadFailure::kNoPermission ? FileError::kNoPermission : FileError::kIo;
    return outcome;
  }
  if (target.info.type == FileType::kRegular && target.info.size > kMaxRuntimeFileBytes) {
    return OutcomeOf(Kind::kTooLarge);
  }
  // What stands there could not be told (an lstat error other than a missing entry): that
  // error is the cause.
  if (target.info.type == FileType::kMissing && target.info.error != FileError::kNone) {
    FileOutcome outcome = OutcomeOf(Kind::kFailed);
    outcome.error = target.info.error;
    return outcome;
  }
  return OutcomeOf(Kind::kNotAFile);
}

bool MayBeSaved(const Target& target) {
  switch (target.info.type) {
    case FileType::kMissing:
      return true;
    case FileType::kRegular:
      return target.info.size <= kMaxRuntimeFileBytes;
    default:
      return false;
  }
}

std::uint64_t NextRandom(Session& session) {
  // splitmix64 over a seed drawn once per open: unpredictable to other processes, and no
  // system call per save. createNew never opens an existing name, so a guess gains nothing.
  std::uint64_t z = session.seed + (++session.saves) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Platform::FileStamp StampOf(const Target& target) {
  return target.info.stamped ? target.info.stamp : Platform::fileSystem().stamp(target.path);
}

FileOutcome Save(Session& session, const SaveBytes& bytes, bool onlyIfMissing,
                 const Target* located) {
  try {
    Target target;
    Platform::FileStamp before;
    FileOutcome outcome = SaveSteps(session, bytes, onlyIfMissing, located, target, before);
    if (outcome) {
      // What stood there was read or saved by this process, or another process has saved
      // since (a file removed meanwhile holds nothing to lose). The look after the save is
      // the one call that telling it costs a save; a save of another process in the moment
      // between the two is seen by that process's own look.
      outcome.replacedChanges = before.exists && !session.knownLost && before != session.known;
      try {
        session.known = Platform::fileSystem().stamp(target.path);
        session.knownLost = false;
      } catch (...) {
        // Out of memory naming the file (Windows): the bytes landed, but the call ran out.
        session.knownLost = true;
        return OutcomeOf(Kind::kOutOfMemory);
      }
    }
    return outcome;
  } catch (...) {
    return OutcomeOf(Kind::kOutOfMemory);
  }
}

}  // namespace Protocol

namespace {

using Protocol::OutcomeOf;

// PlanSave: the save's own decision (DecideSave), described; then what the save tries first.
SavePlan PlanOrThrow(const std::string& path, std::uint64_t byteCount) {
  Platform::FileSystem& files = Platform::fileSystem();
  SavePlan plan;
  plan.target = path;
  Protocol::Session session;
  if (!Protocol::Learn(path, session)) {
    plan.refusal = OutcomeOf(FileOutcome::Kind::kNoFile);
    return plan;
  }
  const Protocol::SaveDecision decision = Protocol::DecideSave(session, byteCount, false);
  const Protocol::Target& target = decision.target;
  // A stream of a file is never looked at, as the save never looks at it.
  plan.link = target.refusal != ReadFailure::kNotRegularFile &&
              files.info(session.path, false).type == Platform::FileType::kLink;
  plan.located = decision.located;
  if (plan.located) plan.target = target.path;
  plan.exists = plan.located && target.info.type == Platform::FileType::kRegular;
  plan.writable = plan.exists && decision.refusal.kind != FileOutcome::Kind::kReadOnly &&
                  files.mayWrite(target.path);
  plan.missing = plan.located && target.info.type == Platform::FileType::kMissing;
  const std::string folder = Protocol::FolderOf(target.prefix);
  plan.newFiles = plan.located && files.mayCreateIn(folder);
  if (decision.refusal.kind != FileOutcome::Kind::kSaved) {
    plan.refusal = decision.refusal;
    return plan;
  }
  if (plan.newFiles) {
    plan.way = SavePlan::Way::kReplace;
  } else if (plan.exists) {
    plan.way = SavePlan::Way::kInPlace;
  } else {
    plan.refusal = OutcomeOf(FileOutcome::Kind::kCannotCreate);
    plan.refusal.error = files.info(folder, true).type == Platform::FileType::kMissing
                             ? Platform::FileError::kMissing
                             : Platform::FileError::kNoPermission;
  }
  return plan;
}

}  // namespace

FileOutcome SaveFile(const std::string& path, const std::string& bytes) {
  using Protocol::OutcomeOf;
  try {
    Protocol::Session session;
    if (!Protocol::Learn(path, session)) return OutcomeOf(FileOutcome::Kind::kNoFile);
    // A session of one save knows no earlier version to compare with.
    FileOutcome outcome = Protocol::Save(session, bytes, false);
    outcome.replacedChanges = false;
    return outcome;
  } catch (...) {
    return OutcomeOf(FileOutcome::Kind::kOutOfMemory);
  }
}

SavePlan PlanSave(const std::string& path, std::uint64_t byteCount) {
  try {
    return PlanOrThrow(path, byteCount);
  } catch (...) {
    SavePlan plan;
    plan.refusal.kind = FileOutcome::Kind::kOutOfMemory;
    return plan;
  }
}

FileOutcome SaveOpenFile(const SaveBytes& bytes, const MergeLock* lock) {
  Protocol::Session& session = Protocol::CurrentSession();
  if (session.path.empty()) {
    FileOutcome none;
    none.kind = FileOutcome::Kind::kNoFile;
    return none;
  }
  return Protocol::Save(session, bytes, false, lock != nullptr ? lock->lookedAt() : nullptr);
}

const std::string& OpenRuntimeFilePath() {
  return Protocol::CurrentSession().path;
}

std::vector<ProtocolFile> FindProtocolFiles(const std::string& path) {
  std::vector<ProtocolFile> found;
  try {
    Protocol::Session session;
    if (!Protocol::Learn(path, session)) return found;
    Protocol::Target target;
    if (!Protocol::LocateTarget(session, target)) return found;
    Platform::FileSystem& files = Platform::fileSystem();
    for (const std::string& entry :
         files.listFolder(Protocol::FolderOf(target.prefix), target.name)) {
      ProtocolFile file;
      file.path = target.prefix + entry;
      Protocol::TemporaryTag tag;
      if (Protocol::IsRejectedName(entry, target.name, target.nameLimit)) {
        file.kind = ProtocolFile::Kind::kRejectedCopy;
      } else if (Protocol::ParseTemporaryName(entry, target.name, target.nameLimit, tag) &&
                 Protocol::MayBeSave(session, target, files.info(file.path, false))) {
        file.kind = ProtocolFile::Kind::kTemporary;
        file.processId = tag.processId;
        file.sameNamespace = tag.space == session.space;
        file.alive = !file.sameNamespace || files.processAlive(tag.processId);
      } else {
        continue;
      }
      found.push_back(std::move(file));
    }
  } catch (...) {
    found.clear();
  }
  return found;
}

}  // namespace Store
