// The open of the runtime file protocol (runtime_file_protocol.h): the one folder listing,
// the wait for what can settle, the rejected copy, adoption, creation and cleanup.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kavix_runtime.h"
#include "store/protocol/protocol_steps.h"
#include "store/protocol/runtime_file_protocol.h"

namespace Store {
namespace {

using Platform::FileInfo;
using Platform::FileSystem;
using Platform::FileType;
using Outcome = ReadResult::Outcome;

// An open that finds the file unsettled looks again every 5 ms, up to 200 times: a busy
// machine can take that long (about a second) to finish another process's save.
constexpr unsigned kUnsettledFileWaitMs = 5;
constexpr int kUnsettledFileLooks = 200;
constexpr std::uint32_t kWritableByOthers = 0022;
// The header states both bounds to hosts.
static_assert(kUnsettledFileWaitMs * kUnsettledFileLooks == KAVIX_RUNTIME_OPEN_WAIT_MS, "");
static_assert(kMaxRuntimeFileBytes == KAVIX_RUNTIME_MAX_FILE_BYTES, "");
// A dropped document is freed whole (xml/document_memory.h): nothing is kept.
static_assert(KAVIX_RUNTIME_KEPT_MEMORY_BYTES == 0, "");

// The library's temporaries beside the target, from one listing.
struct Neighbours {
  std::vector<std::string> live;       // saves in progress (or made elsewhere)
  std::vector<std::string> leftovers;  // of this namespace's dead processes, or this one's
};

Neighbours ListNeighbours(const Protocol::Session& session, const Protocol::Target& target) {
  FileSystem& files = Platform::fileSystem();
  Neighbours found;
  const std::string folder = target.prefix.empty() ? std::string(".") : target.prefix;
  for (const std::string& entry : files.listFolder(folder, target.name)) {
    Protocol::TemporaryTag tag;
    if (!Protocol::ParseTemporaryName(entry, target.name, target.nameLimit, tag)) continue;
    if (!Protocol::MayBeSave(session, target, files.info(target.prefix + entry, false))) continue;
    const bool leftover = tag.space == session.space && (tag.processId == session.processId ||
                                                         !files.processAlive(tag.processId));
    (leftover ? found.leftovers : found.live).push_back(target.prefix + entry);
  }
  return found;
}

bool KnownLiveSaveStands(const Protocol::Session& session, const Protocol::Target& target,
                         const Neighbours& neighbours) {
  FileSystem& files = Platform::fileSystem();
  for (const std::string& path : neighbours.live) {
    if (Protocol::MayBeSave(session, target, files.info(path, false))) return true;
  }
  return false;
}

// Whether a live process's save stands beside the target. For a torn file (`relist`) the
// folder is listed again when the saves seen before are gone: a process that saves in place
// again and again makes a new temporary each time. Only a torn file costs these listings.
bool LiveSaveStands(const Protocol::Session& session, const Protocol::Target& target,
                    Neighbours& neighbours, bool relist) {
  if (KnownLiveSaveStands(session, target, neighbours)) return true;
  if (!relist) return false;
  Neighbours fresh = ListNeighbours(session, target);
  neighbours.live = std::move(fresh.live);
  return !neighbours.live.empty();
}

// Whether what was read can change by a live save finishing: otherwise an open gives up at
// once.
bool WorthLookingAgain(const Protocol::Session& session, const ReadResult& read,
                       const Protocol::Target& target, Neighbours& neighbours) {
  switch (read.failure) {
    case ReadFailure::kUnparseable:
    case ReadFailure::kOtherRoot:
    case ReadFailure::kBusy:
      return true;
    case ReadFailure::kMissing:
      // Looked at again after the folder: a save may have put the file in place meanwhile.
      return KnownLiveSaveStands(session, target, neighbours) ||
             Platform::fileSystem().info(target.path, true).type != FileType::kMissing;
    case ReadFailure::kNoPermission:
      // Windows refuses a file pending deletion as if it were forbidden.
      return KnownLiveSaveStands(session, target, neighbours);
    default:
      return false;
  }
}

// Looks again while a live save can explain what was read; a wait is the open's note. A file
// read as no runtime document is read once more at once, without a wait: the same bytes
// again, with no live save beside it, are a damaged file, taken as it is with no wait and no
// note; a file that changed meanwhile is being written, and is waited for.
ReadResult ReadSettled(const Protocol::Session& session, const Protocol::Target& target,
                       Neighbours& neighbours, ReadResult read, OpenedRuntimeFile& opened) {
  FileSystem& files = Platform::fileSystem();
  bool waited = false;
  for (int look = 0;
       look < kUnsettledFileLooks && WorthLookingAgain(session, read, target, neighbours); ++look) {
    const bool atOnce = look == 0 && read.outcome == Outcome::kRejected &&
                        !KnownLiveSaveStands(session, target, neighbours);
    if (!atOnce) {
      if (!waited) opened.add(KAVIX_RESULT_WAITED);
      waited = true;
      files.pause(kUnsettledFileWaitMs);
    }
    ReadResult again = Protocol::ReadFile(target.path, false);
    // A file that stays unreadable with the same bytes is taken as it is, unless a live
    // process's save stands beside it: its in-place write may be under way.
    const bool sameBrokenFile = read.outcome == Outcome::kRejected &&
                                again.outcome == Outcome::kRejected && again.bytes == read.bytes &&
                                !LiveSaveStands(session, target, neighbours, true);
    delete read.root;
    read = std::move(again);
    if (sameBrokenFile) break;
  }
  return read;
}

// A leftover that may choose the host's settings: made by this user, private, no link.
bool MayAdopt(const Protocol::Session& session, const std::string& path) {
  const FileInfo info = Platform::fileSystem().info(path, false);
  return info.type == FileType::kRegular && info.owner == session.user &&
         (info.mode & kWritableByOthers) == 0 && info.size <= kMaxRuntimeFileBytes;
}

void RemoveLeftovers(const Protocol::Session& session, const Protocol::Target& target,
                     const std::vector<std::string>& paths, OpenedRuntimeFile& opened) {
  FileSystem& files = Platform::fileSystem();
  bool removed = false;
  for (const std::string& path : paths) {
    if (Protocol::MayBeSave(session, target, files.info(path, false)) && files.remove(path)) {
      removed = true;
    }
  }
  if (removed) opened.add(KAVIX_RESULT_LEFTOVER_REMOVED);
}

// Takes over the complete document that a dead process's save left in its temporary: moved
// in where the file is missing, saved over a torn file otherwise. Null when none.
Orlo::XmlElement* Adopt(Protocol::Session& session, const Protocol::Target& target,
                        Neighbours& neighbours, bool missing, std::uint64_t& size) {
  for (auto it = neighbours.leftovers.begin(); it != neighbours.leftovers.end(); ++it) {
    if (!MayAdopt(session, *it)) continue;
    ReadResult candidate = Protocol::ReadFile(*it, !missing);
    if (candidate.outcome != Outcome::kAccepted) continue;
    std::unique_ptr<Orlo::XmlElement> root(candidate.root);
    if (missing ? !Platform::fileSystem().placeNew(*it, target.path)
                : !Protocol::Save(session, candidate.bytes, false)) {
      return nullptr;
    }
    if (missing) session.known = Platform::fileSystem().stamp(target.path);
    if (!missing) Platform::fileSystem().remove(*it);
    size = candidate.size;
    neighbours.leftovers.erase(it);
    return root.release();
  }
  return nullptr;
}

OpenedRuntimeFile OpenOrThrow(const std::string& path, const std::string& freshBytes) {
  OpenedRuntimeFile opened;
  Protocol::Session& session = Protocol::CurrentSession();
  session = Protocol::Session();
  if (!Protocol::Learn(path, session)) {
    // An empty path opens memory only; a folder's name, or a current folder that cannot be
    // read, names no file.
    opened.add(path.empty() ? KAVIX_RESULT_IN_MEMORY : KAVIX_RESULT_NOT_A_FILE);
    return opened;
  }
  Protocol::Target target;
  // Another user's link or file in a sticky world-writable folder, a stream: never read, never
  // saved over (each save locates again).
  if (!Protocol::LocateForReading(session, target)) {
    opened.add(Protocol::RefusalOf(target));
    session.known = Platform::fileSystem().stamp(session.path);
    return opened;
  }

  ReadResult read = Protocol::ReadFile(target.path, false);
  Neighbours neighbours = ListNeighbours(session, target);
  read = ReadSettled(session, target, neighbours, std::move(read), opened);
  // What the open found is this process's version; a save of the open makes its own known.
  session.known = read.stamp;

  switch (read.outcome) {
    case Outcome::kAccepted:
      opened.root = read.root;
      opened.size = read.size;
      break;
    case Outcome::kRejected:
      // Torn by an in-place write that its process's death cut short: its complete copy.
      if (read.failure == ReadFailure::kUnparseable) {
        opened.root = Adopt(session, target, neighbours, false, opened.size);
      }
      if (opened.root != nullptr) {
        opened.add(KAVIX_RESULT_REPAIRED);
      } else if (!LiveSaveStands(session, target, neighbours, true) &&
                 Protocol::KeepRejectedCopy(session, target, read.bytes)) {
        opened.add(KAVIX_RESULT_KEPT_BAD);
        opened.add(Protocol::Save(session, freshBytes, false));
      } else {
        // Still torn beside a live save once the wait is over (that save may yet complete
        // it), or no copy could be made: the file stays until the first store, or for good
        // where keepFileAsItIs says so.
        opened.add(KAVIX_RESULT_UNREADABLE_KEPT);
      }
      break;
    case Outcome::kUnopenable:
      if (read.failure != ReadFailure::kMissing) {
        opened.addRead(read.failure, read.systemError);
        break;  // it stays until the first store
      }
      if (session.replaceCanLeaveNoFile)
        opened.root = Adopt(session, target, neighbours, true, opened.size);
      if (opened.root != nullptr) {
        opened.add(KAVIX_RESULT_REPAIRED);
        break;
      }
      {
        const FileOutcome created = Protocol::Save(session, freshBytes, true);
        if (created) {
          opened.add(KAVIX_RESULT_CREATED);
          opened.add(created);  // a folder that could not be flushed
          break;
        }
        // A file that another process made meanwhile is read, never overwritten.
        ReadResult late = Protocol::ReadFile(target.path, false);
        session.known = late.stamp;
        if (late.outcome == Outcome::kAccepted) {
          opened.root = late.root;
          opened.size = late.size;
        } else if (created.kind == FileOutcome::Kind::kExists) {
          if (late.outcome == Outcome::kUnopenable) {
            opened.addRead(late.failure, 0);
          } else {
            opened.add(KAVIX_RESULT_UNREADABLE_KEPT);
          }
        } else if ((created.kind == FileOutcome::Kind::kCannotCreate ||
                    created.kind == FileOutcome::Kind::kFailed) &&
                   created.error == Platform::FileError::kMissing) {
          opened.add(KAVIX_RESULT_IN_MEMORY);  // saved by the first store that finds the folder
        } else {
          opened.add(created);
        }
      }
      break;
    case Outcome::kFailed:
      opened.add(KAVIX_RESULT_OUT_OF_MEMORY);
      break;
  }
  RemoveLeftovers(session, target, neighbours.leftovers, opened);
  return opened;
}

}  // namespace

void OpenedRuntimeFile::add(KavixResult code, int systemError) {
  OpenEvent event;
  event.code = code;
  event.systemError = systemError;
  if (eventCount < kMaxEvents) events[eventCount++] = event;
}

void OpenedRuntimeFile::add(const FileOutcome& save) {
  OpenEvent event;
  event.kind = OpenEvent::Kind::kSave;
  event.save = save;
  if (eventCount < kMaxEvents) events[eventCount++] = event;
}

void OpenedRuntimeFile::addRead(ReadFailure read, int systemError) {
  OpenEvent event;
  event.kind = OpenEvent::Kind::kRead;
  event.read = read;
  event.systemError = systemError;
  if (eventCount < kMaxEvents) events[eventCount++] = event;
}

OpenedRuntimeFile OpenRuntimeFileOnDisk(const std::string& path, const std::string& freshBytes) {
  try {
    return OpenOrThrow(path, freshBytes);
  } catch (...) {
    OpenedRuntimeFile none;  // out of memory: the file stays as it is
    none.add(KAVIX_RESULT_OUT_OF_MEMORY);
    return none;
  }
}

}  // namespace Store
