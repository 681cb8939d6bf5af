// The runtime file's life on disk: how it is read, saved, set aside, created and taken over,
// and the other files that the library makes beside it. Built only on the primitives of
// platform/file_system.h; every decision about files is made here.
//
// NAMES. For a runtime file NAME in folder F, the library makes only these names in F:
//   NAME                      the runtime file (or the file at the end of a link at NAME)
//   NAME.bad                  the exact bytes of the last file found unreadable at NAME
//   NAME.<pid>.<ns>.<r>.tmp   a save's temporary file: <pid> the decimal process id of its
//                             maker, <ns> 8 hex digits naming the maker's machine and
//                             process-id namespace, <r> 16 hex digits no other process can
//                             predict
// Where NAME plus a suffix would pass F's name limit, NAME is shortened to its longest
// prefix that fits (whole characters) followed by "~" and 16 hex digits of a hash of the
// whole NAME, so that a made name always fits and still names exactly one runtime file. A
// NAME that itself ends in "~" and 16 hex digits (of either case) is always shortened so:
// otherwise its made names could be another NAME's shortened ones. The hash is FNV-1a over
// the NAME's key (Platform::nameKey: its bytes on POSIX, its ordinal upper-case form in
// UTF-8 on Windows, so that every letter case of one NAME has one hash). The recognizer
// takes an entry's part before a made suffix as NAME only where NAME needs no shortening
// with that suffix, and as a shortened form only where it does: then the hash must be the
// whole NAME's (over its key, or over its bytes as the release before made it) and the
// prefix must be the one that fits. Names compare as the file system matches them
// (Platform::sameName: bytes on POSIX, any letter case on Windows); the suffixes compare
// exactly (".bad", ".tmp", lower-case hex). A save targets NAME, or, where NAME is a
// link that may be followed, the file it leads to (TARGET): its temporaries and all names
// above are made beside TARGET. One helper (LocateTarget) decides TARGET for every step.
//
// WHO MAY DO WHAT. "The process's user" and "writable by no one else" are asked of
// FileInfo's owner and mode. On Windows info() answers them from the file's security
// descriptor: the owner is userId() when it is the process token's user or default owner,
// SYSTEM or BUILTIN\Administrators (a service's files), and kUntrustedOwner otherwise; the
// 0022 bits are set when an allow entry gives any other SID a right to write, append,
// delete, re-permit or take the file (a NULL access list included). A descriptor that cannot
// be read is another user's file that anyone may write. So every rule below holds there
// with the same test, and a temporary that anyone could have planted is never adopted.
// - A temporary belongs to its maker while the maker runs. A temporary whose <ns> is not
//   this process's is never judged dead (another container, another machine on a shared
//   folder) and is never removed or adopted. One of this namespace whose process is gone
//   (or this very process, which saves nothing while it opens) is a leftover.
// - Only an entry that could be a real save of the file counts as a temporary: a regular
//   file (not a link) owned by the process's user or by TARGET's owner (MayBeSave). Any
//   other entry bearing the form (another user's file, a folder, a FIFO) is not the
//   library's: it never makes an open wait, never stops the .bad copy, and is never adopted,
//   removed or listed.
// - An open lists the folder once (and again only while a torn file waits for a live save)
//   and removes the leftovers among those temporaries (as root too, only root's and
//   TARGET's owner's). A save never lists the folder; after its own failed save it removes
//   its own temporary by name.
// - An open adopts a leftover (makes its content the document and saves it over TARGET)
//   only when TARGET is torn or, where a replace can leave no file, missing; and only a
//   leftover that is a regular file, not reached through a link, owned by the process's
//   user, writable by no one else, and a complete runtime document.
// - The .bad copy is always a new file of this process: its temporary is made private,
//   given the unreadable file's permission bits within the default ones (never readable by
//   more users), filled, and moved to NAME.bad only where nothing stands there or what
//   stands there (a file, or a link, which is removed and never written through) could be
//   removed. A folder, FIFO or device at NAME.bad gets no copy, and the unreadable file
//   stays untouched until the first store. A file there that cannot be removed (another
//   user's, in a sticky folder) gets no copy either, and then no save of that open writes
//   the unreadable file (Session::keepFileAsItIs): the document lives in memory. So it is
//   where the copy would pass the file size limit.
// - Paths: Learn takes the path as absolutePath gives it (on Windows normalised once, the
//   last component of an existing entry as its folder lists it) and every step uses it as it
//   is. A last component that names a stream of a file (Platform::namesStream: a ':' on
//   Windows) is refused by LocateTarget like a folder at the path: nothing there is looked
//   at, listed around, read, written or created, and the document lives in memory.
// - WHO IS TRUSTED in a sticky world-writable folder (anyone may plant an entry there, only
//   its owner may remove it): the process's user, root and the folder's owner (what the
//   kernel's protected_symlinks and protected_regular enforce, whatever they are set to;
//   the rule is stated once, in platform/trusted_path.h). A link there leads on, and a
//   regular file there is TARGET, only when one of them owns it; for a link's target the
//   folder that holds the target counts. The same holds for every folder of the path and
//   of each link's target (FileSystem::trustFolder walks them at every locate): another
//   user's link on the way is refused like one at NAME. Another
//   user's link or file there is treated as a file that cannot be read or written: never
//   read, never saved over, the document lives in memory (kNotTrusted), and each save
//   locates again. So is anything at NAME or at the end of a link that is not a regular
//   file, and a file larger than kMaxRuntimeFileBytes. Outside sticky folders every owner
//   is used: whoever may write the folder may rename its files anyway. To share one file,
//   a service and its users' programs keep it out of world-writable folders, or the
//   folder's owner (the service's user) makes it there and grants the others access.
// - A LOOK THAT FAILS (lstat with any error but "no such file": EIO, EACCES, ESTALE) is
//   not a missing file: LocateTarget refuses, that save writes nothing, the file stays as
//   it was, and the next save looks again. A read (an open's, the tool's) whose look fails
//   reads the path as named (LocateForReading): what it finds there is what it reports.
// - LIMITS OF THE PROCESS. New files get defaultMode (0666 less the umask, 0600 where the
//   umask cannot be learned); the .bad copy never more than the file it copies. No file is
//   begun whose bytes would pass RLIMIT_FSIZE as the open found it (read once per open,
//   never per save): the kernel's SIGXFSZ would end the host; signal dispositions are
//   never touched. The save or copy is refused before its temporary exists.
// - THE TOOL reads through the same Learn and LocateForReading (ReadRuntimeFile), so it
//   reads exactly what an open reads and refuses what an open refuses.
//
// THE STEPS OF A SAVE, one name each: SaveDocument (runtime_store.h) renders the open
// document and hands its bytes to SaveOpenFile, which saves them to the file the open
// learned by Protocol::Save (protocol_steps.h; SaveSteps are its steps, which may throw).
// SaveFile saves bytes to any path the same way, learning its facts first (the tool's import
// and export). PlanSave says what Save would do now, writing nothing (the tool's check).
//
// A SAVE (Save), with the system calls it makes on Linux for a plain file:
//   1 lstat(NAME)        what stands there: a link (then readlink and lstat each hop), a
//                        regular file (owner, mode, size), nothing, or something never written
//   2 access(W_OK)       a read-only file stays unchanged: a rename would get past its mode
//   3 open(O_CREAT|O_EXCL|O_NOFOLLOW, 0600)  the temporary, private, never through a link
//   4 fstat, 5 fchmod, 6 listxattr  the temporary gets TARGET's owner (fchown only where it
//                        differs), mode, access list and extended attributes (getxattr and
//                        fsetxattr only for a file that has them)
//   7 write, 8 fsync, 9 close   the complete new content, on the device
//   10 rename            the one step that readers and a crash see
//   11 open(F), 12 fsync, 13 close   the rename itself made durable
//   14 stat(TARGET)      the version saved, which the next save compares with what it finds
//                        at step 1 (another process's save in between is a replaced change) (where
//                        the flush fails the file holds the new content, and kNotFlushed says it
//                        may not last)
// A temporary that cannot be filled (disk or quota full at any step) is removed and the old
// file stays whole. Where no temporary can be made (a folder the process may not write), or
// TARGET's owner or access list cannot be given to it, or the rename fails (on Windows a
// reader holding the file without delete sharing), the save writes TARGET in place: with a
// temporary, only after the temporary holds the complete content, flushed, and the
// temporary is removed only once the in-place write is flushed (an in-place write that fails
// part way keeps it until a later save lands); without one (the folder may not be
// written), a crash during the in-place write leaves a torn file.
// On Windows the seam's calls per save: info (GetFileAttributesExW, then GetFileSecurityW
// for the owner and access list), mayWrite (from the same attributes), createNew (CreateFileW
// CREATE_NEW), copyAccess (GetFileSecurityW and SetKernelObjectSecurity for the owner, then
// the access list; GetFileAttributesW and SetFileInformationByHandle for the attributes),
// write (WriteFile), flush (FlushFileBuffers), close (CloseHandle), replace (CreateFileW for
// DELETE, then SetFileInformationByHandle: FileRenameInfoEx with POSIX semantics, or
// FileRenameInfo where the system has none); syncFolder does nothing there; and stamp
// (CreateFileW, GetFileInformationByHandle, CloseHandle) before and after the save, since
// only a handle tells the file id.
// A merging save (runtime_file_sharing.cpp: what it adds on Linux) adds on Windows: the lock
// file's open (CreateFileW, GetFileInformationByHandle, GetFileType, GetKernelObjectSecurity),
// LockFileEx of the turn and of the lock and UnlockFileEx of the turn, one more info of the
// target (the look before the lock; the look once the lock is had is the save's own, with its
// stamp), then UnlockFileEx and CloseHandle: eleven calls.
//
// WHAT A CRASH LEAVES, at each step of a save: before the rename, the old file whole and a
// temporary (complete or not) that the next open removes; after it, the new file whole and
// nothing else. During an in-place write with a temporary: a torn TARGET and the complete
// temporary, which the next open adopts. Where a replace can leave no file (on Windows the
// ReplaceFileW of releases before 1.2.0, which hosts sharing the file may still run, moved
// the old file away first), a crash in that moment leaves no TARGET and the complete
// temporary, which the next open adopts.
//
// WHAT A CONCURRENT READER SEES. A reader that opens the file gets the old or the new
// content, except during an in-place write, where it may see the file torn or empty; where
// a replace can leave no file, it may see none for a moment. An open therefore looks again
// (every 5 ms, up to kUnsettledFileLooks times: about a second), only while a live save can
// explain it: the file torn or unparseable (until two reads find the same bytes), missing
// or locked while a live process's temporary stands beside it, or on Windows held by a
// sharing violation or pending deletion. It gives up at once on a folder or anything else
// that is not a regular file, a missing parent folder, a file too large, and a file it may
// not read while no save is in progress.
//
// OUT OF MEMORY. Every operation here catches std::bad_alloc: a save then reports false
// and writes nothing further; an open leaves the file as it is and the caller keeps a
// fresh document in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavix_runtime.h"
#include "platform/file_system.h"
#include "xml/xml_element.h"
#include "xml/xml_writer.h"

namespace Store {

// The largest runtime file that is read, copied or written: a million endpoints make about
// 120 MB, so this is far above any real document, and it bounds what a hostile or sparse
// file can cost the host.
inline constexpr std::uint64_t kMaxRuntimeFileBytes = std::uint64_t{256} << 20;

// Why reading failed.
enum class ReadFailure {
  kNone,            // the document was read
  kMissing,         // nothing at the path, or a folder of the path is missing
  kNotRegularFile,  // a folder, FIFO, device or socket at the path or at the end of a link
  kTooLarge,        // larger than kMaxRuntimeFileBytes
  kNoPermission,    // the file may not be read
  kNotTrusted,      // another user's link or file in a sticky world-writable folder: never read
  kBusy,            // Windows: held by another handle's sharing mode, or pending deletion
  kUnparseable,     // read, but no XML document (an empty file included)
  kOtherRoot,       // read, but its root element is not "Runtime"
  kOutOfMemory,     // memory ran out: nothing is known about the file
  kOther,           // any other error of the file system
};

// What reading the runtime file found.
struct ReadResult {
  enum class Outcome {
    kAccepted,    // `root` is the document read from the file
    kUnopenable,  // the file is missing, cannot be opened for reading, or is too large
    kRejected,    // the file was read but is no runtime document; `bytes` is its content
    kFailed,      // memory ran out: nothing is known about the file
  };
  Outcome outcome = Outcome::kUnopenable;
  ReadFailure failure = ReadFailure::kMissing;
  // The accepted document's root, owned by the caller; null unless kAccepted.
  Orlo::XmlElement* root = nullptr;
  // The rejected file's bytes; empty otherwise.
  std::string bytes;
  // The size of the file that was read (accepted or rejected).
  std::uint64_t size = 0;
  // The system's error code (errno, GetLastError) of an open that failed, 0 where none.
  int systemError = 0;
  // Which version of the file was read (through the read's own handle), or stood at the path
  // when none could be read.
  Platform::FileStamp stamp;
  // kUnparseable: where parsing stopped, counted from 1 (the column in bytes); 0 where the
  // parser could not say.
  std::uint64_t stoppedLine = 0;
  std::uint64_t stoppedColumn = 0;
};

// Reads and parses the file at `path` as an open would: through the open's own locate step
// (LocateForReading: the links it follows, another user's link or file in a sticky shared
// folder refused as kNotTrusted, the path as named where a look fails), never blocking on
// a FIFO, never more than kMaxRuntimeFileBytes; a runtime document is one whose root
// element's local name is exactly "Runtime". Writes nothing and never throws.
// With `keepBytes`, an accepted file's bytes are kept in `bytes` too.
ReadResult ReadRuntimeFile(const std::string& path, bool keepBytes = false);

// Why a read failed, in a few words for one line ("not parseable (parsing stopped at line 3,
// column 7)"); "readable" for an accepted file. Every reader of the file says it so.
std::string DescribeReadFailure(const ReadResult& read);

// What a save did, or why its bytes did not land: what the protocol tells the result of the
// call (store/call_result.cpp turns it into the host's result code, in one place). A new
// refusal of the protocol returns the Kind that says it (or kFailed with its FileError);
// a new Kind or FileError gets its code in ResultOf there.
struct FileOutcome {
  enum class Kind {
    kSaved,         // the bytes landed by a replace
    kSavedInPlace,  // the bytes landed, written in place
    kNotFlushed,    // the bytes landed by a replace, but the folder's flush failed
    kNoFile,        // the open named no file (an empty path or a folder's name): memory only
    kKeptAsItIs,    // an unreadable file that could not be kept aside is never overwritten
    kNotAFile,      // a folder, FIFO, device or socket at the target
    kTooLarge,      // the bytes, or the file at the target, pass kMaxRuntimeFileBytes
    kReadOnly,      // the existing file may not be written (its mode or access list)
    kExists,        // a file stands where only a missing one was to be made
    kCannotCreate,  // no temporary and no file could be made: `error` says why
    kFailed,        // writing, flushing or putting the file in place failed: `error` says why
    kOutOfMemory,
  };
  Kind kind = Kind::kSaved;
  // A save that landed over another version than the one this process last read or saved:
  // another process's changes are gone.
  bool replacedChanges = false;
  Platform::FileError error = Platform::FileError::kNone;
  // The system's error code of the failure (errno, GetLastError), 0 where none is known.
  int systemError = 0;

  bool saved() const {
    return kind == Kind::kSaved || kind == Kind::kSavedInPlace || kind == Kind::kNotFlushed;
  }
  explicit operator bool() const { return saved(); }
};

// The content of a save: its size, known before its first byte is written (the size limits
// are checked first), and its bytes, handed over in order block by block. Made from a whole
// text, or from a source that renders the bytes as they are written.
class SaveBytes {
 public:
  // What renders a save's bytes on demand; it may be asked more than once per save (an
  // in-place write after a failed temporary) and hands over the same bytes each time.
  class Source {
   public:
    virtual std::uint64_t size() const = 0;
    // Hands every byte to `sink` in order; false as soon as the sink refuses a block.
    virtual bool writeTo(Orlo::ByteSink& sink) const = 0;

   protected:
    ~Source() = default;
  };

  // The bytes of `text`, which outlives the save.
  SaveBytes(const std::string& text) : text_(&text) {}  // NOLINT: a text is a save's bytes
  explicit SaveBytes(const Source& source) : source_(&source) {}

  std::uint64_t size() const { return text_ != nullptr ? text_->size() : source_->size(); }
  bool writeTo(Orlo::ByteSink& sink) const {
    if (text_ == nullptr) return source_->writeTo(sink);
    return text_->empty() || sink.put(text_->data(), text_->size());
  }

 private:
  const std::string* text_ = nullptr;
  const Source* source_ = nullptr;
};

// Saves `bytes` as the whole content of the runtime file at `path` by the protocol above
// (the durable save that stores use, learning the folder's facts on each call). Returns
// what the save did (kNoFile for a path that names no file). Never throws.
FileOutcome SaveFile(const std::string& path, const std::string& bytes);

// What a save of `byteCount` bytes to the file at `path` would do now: the save's own
// decision (the checks it makes before writing anything, one function that both run), with
// nothing written, and then what the save tries first. So a report of it (the tool's
// `check`) cannot disagree with the save: a save that the decision refuses is never begun,
// and the plan names that refusal. What only trying can tell is not promised: where a
// temporary can be made, the save replaces the file in one step unless the rename is refused
// (a folder that takes no renames, a reader holding the file on Windows) or the file's owner
// or access list cannot be given to the temporary; then it writes the file in place beside
// the complete temporary.
struct SavePlan {
  enum class Way {
    kReplace,  // a temporary file is made first: it replaces the file in one step, or, where
               // the rename or the file's access is refused, the file is written in place
    kInPlace,  // no temporary can be made in the folder: the file is written in place, and a
               // crash during the write can leave it torn
    kNever,    // no save lands: `refusal` is what the save would report
  };
  Way way = Way::kNever;
  FileOutcome refusal;
  // Whether the locate step found where saves go (false: another user's link or file in a
  // sticky world-writable folder, a loop of links, a name that could not be looked at, a
  // stream), and where: the end of the followed links, or `path`.
  bool located = false;
  std::string target;
  bool link = false;      // a link stands at `path`
  bool exists = false;    // a regular file stands at the target
  bool writable = false;  // and this process may write it
  bool missing = false;   // nothing stands at the target yet
  bool newFiles = false;  // the target's folder takes new files (a save's temporary)
};
// Never throws (kNever with kOutOfMemory when memory runs out).
SavePlan PlanSave(const std::string& path, std::uint64_t byteCount = 0);

// A file beside the runtime file that the library made.
struct ProtocolFile {
  enum class Kind { kRejectedCopy, kTemporary };
  Kind kind = Kind::kRejectedCopy;
  std::string path;
  // Temporaries only: the maker's process id; whether it was made on this machine in this
  // process-id namespace; and whether the protocol counts it as a save in progress (its
  // maker runs, or it was made elsewhere, where no one here can tell). A temporary of this
  // namespace that is not alive is a leftover the next open removes.
  std::uint32_t processId = 0;
  bool sameNamespace = false;
  bool alive = false;
};
// What stands beside the runtime file at `path` that the library made, in folder order:
// the rejected copy, and the temporaries that can be saves of the file (regular files of
// this user or of the file's owner; others only bear the form). Lists the folder once.
// Never throws (empty when memory runs out).
std::vector<ProtocolFile> FindProtocolFiles(const std::string& path);

// ---- What the store's lifecycle uses ----

// One thing an open did or met, for the call's result (store/call_result.h turns each into
// the host's code, as it does a save's outcome): a note or failure code with the system's
// error, a save's outcome, or a read's failure.
struct OpenEvent {
  enum class Kind { kCode, kSave, kRead };
  Kind kind = Kind::kCode;
  KavixResult code = KAVIX_RESULT_OK;     // kCode
  int systemError = 0;                    // kCode, kRead
  FileOutcome save;                       // kSave
  ReadFailure read = ReadFailure::kNone;  // kRead
};

// What an open found on disk, and what it did, in the order it happened: the open returns its
// outcome as the save does, and sets no result itself.
struct OpenedRuntimeFile {
  // The document, owned by the caller; null: the caller opens a fresh document in memory
  // (already saved by the open where the protocol says so).
  Orlo::XmlElement* root = nullptr;
  std::uint64_t size = 0;  // the bytes it was read from
  // No open meets more than a few events; a repeated one (a second leftover removed) is
  // told once.
  static constexpr std::size_t kMaxEvents = 8;
  OpenEvent events[kMaxEvents];
  std::size_t eventCount = 0;

  void add(KavixResult code, int systemError = 0);
  void add(const FileOutcome& save);
  void addRead(ReadFailure read, int systemError);
};

// Opens the runtime file at `path`: makes the path absolute, learns the folder's facts for
// the saves that follow, reads (looking again while a live save explains what it sees),
// sets an unreadable file aside, adopts a torn or missing file's complete leftover, creates
// a missing file with `freshBytes` (only while it is still missing; a file that appears
// meanwhile is read), and removes leftovers. Never throws.
OpenedRuntimeFile OpenRuntimeFileOnDisk(const std::string& path, const std::string& freshBytes);

class MergeLock;
// Saves `bytes` to the runtime file that the last OpenRuntimeFileOnDisk opened, with what it
// learned. Under `lock`, where the lock's look found the file at the open's own path, the
// save goes there without locating the file again. Never throws.
FileOutcome SaveOpenFile(const SaveBytes& bytes, const MergeLock* lock = nullptr);

// The absolute path that the last open made of its path; empty before any.
const std::string& OpenRuntimeFilePath();

// ---- Sharing the file with other processes (runtime_file_sharing.cpp) ----
//
// Each open keeps which version of the file it last read, saved or found at the path (a
// FileStamp: device, file id, size, modification and change times), so that a save can tell
// that it replaces another process's save and a host can ask whether the file changed.

// Whether another version than that one stands at the open file's path now: a change, a
// replace, a removal, or a file made where there was none. One look (a stat on POSIX); reads
// no byte and changes nothing. False before any open.
bool OpenFileChanged();
// Reads the open file again as an open reads it, without waiting, writing, or setting
// anything aside; the version found becomes the known one. Never throws.
ReadResult RereadOpenFile();

namespace Protocol {
struct LockedTarget;
struct Target;
}  // namespace Protocol
// The lock that makes a merging store's look, reread and save one step against other
// merging processes: held from construction to destruction where it could be had within
// KAVIX_RUNTIME_OPEN_WAIT_MS (runtime_file_sharing.cpp says who may use the lock file).
class MergeLock {
 public:
  // The lock of the file the store has open; `changed()` then tells whether another version
  // than the known one stood there once the lock was had (one look, which at the open's own
  // path is also the save's look at its target: see lookedAt).
  MergeLock();
  // The lock of the runtime file at `path` (the tool's changes).
  explicit MergeLock(const std::string& path);
  ~MergeLock();
  MergeLock(const MergeLock&) = delete;
  MergeLock& operator=(const MergeLock&) = delete;

  bool held() const;
  bool changed() const { return changed_; }
  // The target as the look once the lock was had found it, where that look can stand for a
  // save's locate step (the file at the open's own path, no link on the way); null otherwise.
  const Protocol::Target* lookedAt() const;

 private:
  Protocol::LockedTarget* locked_ = nullptr;
  bool changed_ = false;
};

}  // namespace Store
