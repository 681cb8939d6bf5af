// The one place where the library meets the operating system's files: thin primitives, each
// one system call or a few, with no policy. What a leftover is, when to wait, when to write
// in place and which links to follow is decided above, in store/protocol/runtime_file_protocol.*.
// Each operation is virtual so that tests can make any of them fail on purpose; the library
// always goes through fileSystem().
//
// Paths are byte strings. On POSIX the bytes are the file name. On Windows a path that is
// valid UTF-8 names the file of that UTF-16 name; any other path is a name in the code page
// that the narrow file functions use (ANSI, or OEM after SetFileApisToOEM), so that every
// operation reaches the same file by it. Long absolute paths need no prefix: from 248 UTF-16
// units every operation adds \\?\ (a \\.\ prefix becomes \\?\), and never normalises the
// path again, so absolutePath's result names one file at every step.
//
// Out of memory: the operations that build strings or lists may throw std::bad_alloc; the
// others never throw.
//
// Style of this layer: operations and fields lowerCamelCase, types PascalCase, enumerators
// and constants kPascalCase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_stamp.h"

namespace Platform {

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using FileHandle = std::intptr_t;
constexpr FileHandle kInvalidFile = -1;

// Why an operation failed, as far as the protocol cares.
enum class FileError {
  kNone,
  kMissing,         // no entry at the name, or a folder of the path is missing
  kExists,          // an entry stands at a name that had to be free
  kNotRegularFile,  // a folder, FIFO, device or socket where a file was wanted
  kNoPermission,    // access denied, read-only file or folder
  kNoSpace,         // the disk or the user's quota is full
  kNameTooLong,     // a name or the path is longer than the file system takes
  kBusy,            // Windows: another handle's sharing mode, or a file pending deletion
  kOther,
  kFileSizeLimit,  // the process's file size limit (RLIMIT_FSIZE), or the file system's
  kIo,             // an input/output error of the device
};

enum class FileType { kMissing, kRegular, kFolder, kLink, kOther };

// Whether the folders of a path may be gone through, by the rule of sticky world-writable
// folders (platform/trusted_path.h).
enum class FolderTrust {
  kTrusted,     // every component is a folder or a trusted link, and the folder exists
  kMissing,     // a component is missing or not a folder (nothing to go through)
  kRefused,     // a link that the rule does not trust stands on the way
  kLookFailed,  // a look failed otherwise (no search permission, I/O, a loop of links)
};

// The owner that info() reports on Windows for a file whose owner is not trusted (any SID but
// the process token's user and default owner, SYSTEM and BUILTIN\Administrators), or whose
// security descriptor cannot be read; never what userId() answers there.
constexpr std::uint32_t kUntrustedOwner = 0xFFFFFFFEu;

// What stands at a name. On Windows, `owner` is what the security descriptor makes of it:
// userId() (0) for a trusted owner, kUntrustedOwner otherwise; `mode` is 0400 for a read-only
// file and 0600 otherwise, with the 0022 bits set when an allow entry of the access list
// lets a SID outside the trusted ones write, delete or re-permit it (a NULL access list, or
// one that cannot be read, included); `group` is 0; and a reparse point of any kind is a
// kLink, whose owner and access list are its own.
struct FileInfo {
  FileType type = FileType::kMissing;
  FileError error = FileError::kNone;  // why kMissing, when it is not simply missing
  std::uint64_t size = 0;
  std::uint32_t owner = 0;  // user id
  std::uint32_t group = 0;
  std::uint32_t mode = 0;  // permission bits with set-id and sticky bits (07777)
  // Which version of the entry this is, where the look tells it at no cost (`stamped`): every
  // look on POSIX, a look through a handle on Windows (a look by name there has no file id).
  FileStamp stamp;
  bool stamped = false;
};

class FileSystem {
 public:
  virtual ~FileSystem();

  // ---- Files ----

  // Opens an existing regular file for binary reading, following links, without blocking
  // (a FIFO or device at the name is never waited for) and sharing reading, writing and
  // deletion with other processes. kInvalidFile and `error` otherwise; anything that is not
  // a regular file is kNotRegularFile.
  virtual FileHandle openToRead(const std::string& path, FileError& error);
  // The same file as openToRead, as a C runtime file descriptor owned by the caller (the
  // XML library's file streams), or -1. A path that is empty or not valid UTF-8 always
  // fails, on every platform alike.
  virtual int openDescriptorToRead(const std::string& path);
  // Reads up to `size` bytes; the count read, 0 at the end, -1 on an error.
  virtual long long read(FileHandle file, char* data, std::size_t size);
  // Creates a new regular file that must not exist yet, never through a link standing at
  // the name, for writing, readable and writable by this user alone. kInvalidFile and
  // `error` otherwise (kExists for any entry at the name, a link included).
  virtual FileHandle createNew(const std::string& path, FileError& error);
  // Opens an existing regular file for writing in place, following links, without blocking
  // and without changing it yet; with `create`, a missing file is made (by the default
  // permissions). Anything that is not a regular file is never opened. Fails on a read-only
  // file. kInvalidFile and `error` otherwise.
  virtual FileHandle openForWriting(const std::string& path, bool create, FileError& error);
  // Writes all `size` bytes at the file's position; false (and `error`) when any could not
  // be written.
  virtual bool write(FileHandle file, const char* data, std::size_t size, FileError& error);
  // Makes the file `size` bytes long.
  virtual bool setSize(FileHandle file, std::uint64_t size);
  // Pushes what was written through to the storage device.
  virtual bool flush(FileHandle file);
  // Closes the file; false when the close reported an error (the handle is released anyway).
  virtual bool close(FileHandle file);

  // ---- Names ----

  // Puts the file `from` in the place of `to` in one step (a rename), `to` existing or not:
  // the name always holds the old file or the new one. A link at `to` is itself replaced,
  // never written through. On Windows sharing errors are retried briefly (kBusy when they
  // last): a handle of `to` without delete sharing refuses the rename, and so does any
  // handle where the system has no POSIX rename (before Windows 10 1607, FAT, Wine).
  virtual bool replace(const std::string& from, const std::string& to, FileError& error);
  // Moves `from` to `to` only if nothing stands at `to`; an existing entry is never replaced.
  virtual bool placeNew(const std::string& from, const std::string& to);
  // Makes the folder's entries (a replace in it) durable. True where there is nothing to do.
  virtual bool syncFolder(const std::string& folder);
  // Deletes the entry at `path` (a link, not its target); false when it could not.
  virtual bool remove(const std::string& path);
  // The names (not paths) of the folder's entries; empty when it cannot be read. On Windows
  // each name is in the form of `like` (UTF-8 where `like` is, else the narrow code page), so
  // that the entries of a file named in the code page compare with its name.
  virtual std::vector<std::string> listFolder(const std::string& folder, const std::string& like);
  // What stands at `path`: the link itself (lstat), or with `followLinks` what it leads to.
  // On Windows an existing entry costs one more call: its security descriptor's.
  virtual FileInfo info(const std::string& path, bool followLinks);
  // What the open file is (on Windows, its owner and access list from the handle).
  virtual FileInfo info(FileHandle file);
  // Which version of a file stands at `path`, following links (exists false for none): one
  // stat on POSIX; on Windows an open for its attributes, GetFileInformationByHandle and a
  // close, since only a handle tells the file id.
  virtual FileStamp stamp(const std::string& path);
  // The text of the link at `path` (its target, relative or absolute); empty if none.
  virtual std::string readLink(const std::string& path);
  // Goes through `folder` component by component as the kernel does, following its links
  // only where the rule of sticky world-writable folders trusts them (platform/
  // trusted_path.h); `error` says why a look failed. Every folder is trusted on Windows.
  // May throw std::bad_alloc.
  virtual FolderTrust trustFolder(const std::string& folder, FileError& error);
  // Whether this process may write the existing file at `path` (its mode and access list).
  virtual bool mayWrite(const std::string& path);
  // Whether this process may make a new file in the existing `folder` (its permissions, its
  // access list and a file system mounted for writing allow it). Creates nothing.
  virtual bool mayCreateIn(const std::string& folder);
  // `path` made absolute against the current folder, without resolving links; empty when
  // the current folder cannot be read. On Windows the path is also normalised, whatever its
  // length: GetFullPathNameW removes ".", "..", doubled separators and the trailing dots and
  // spaces of the last component, and a \\.\ path is normalised like any other. A path
  // written with the \\?\ prefix is taken as written. Where an entry stands at the result,
  // its last component becomes the name its folder lists (an 8.3 name expanded, the folder's
  // letter case), unless that component holds a wildcard (* ? < > ").
  virtual std::string absolutePath(const std::string& path);
  // The longest name, in units of nameLength, that the file system holding `folder` takes.
  virtual std::size_t nameLimit(const std::string& folder);

  // ---- Permissions ----

  // Gives `file` the owner and group (where they differ), the permission bits of `wanted`
  // (what info() found at `model`), and the access list and extended attributes of the
  // existing file `model`. False when not all of them could be given: only a privileged
  // process may give a file away, and some file systems take no extended attributes. On
  // Windows: the owner, the access list (as it stands) and the hidden, system, archive and
  // not-indexed attributes of `model`. May throw std::bad_alloc.
  virtual bool copyAccess(const std::string& model, const FileInfo& wanted, FileHandle file);
  // Gives `file` the permission bits `mode` (POSIX; nothing on Windows).
  virtual bool setMode(FileHandle file, std::uint32_t mode);
  // The permission bits that files this process creates get by default: 0666 less the
  // umask, or 0600 where the umask cannot be learned without changing it (no /proc, no free
  // descriptor); 0600 on Windows, where a new file takes what its folder passes on.
  virtual std::uint32_t defaultMode();
  // The largest size a file this process writes may reach (RLIMIT_FSIZE's soft limit; past
  // it the kernel raises SIGXFSZ); UINT64_MAX where there is none, and on Windows.
  virtual std::uint64_t fileSizeLimit();

  // ---- Locks ----

  // Opens the regular file at `path` for reading and writing as a lock file, never through a
  // link and without blocking (the handle may stay non-blocking: a lock file is only locked);
  // with `create` it must not exist yet and is made readable and writable by this user alone.
  // `opened` gets what info(handle) tells of it, from the open's own look. kInvalidFile and
  // `error` otherwise (kMissing for nothing at a name to open; kExists for an entry at a name
  // to create, and on POSIX for a link at a name to open; kNotRegularFile for anything but a
  // regular file).
  virtual FileHandle openLockFile(const std::string& path, bool create, FileError& error,
                                  FileInfo& opened);
  // Takes the exclusive lock of the one byte at `offset` of `file`, without waiting; false
  // when another open file holds it. The lock belongs to this open file (an open file
  // description's lock on Linux, LockFileEx on Windows): another open of the same file, in
  // this process too, conflicts with it, and closing the file or the end of the process
  // releases it.
  virtual bool tryLock(FileHandle file, std::uint64_t offset);
  // tryLock of the byte at `offset`, taken only while no other open file holds the byte after
  // it either; that next byte is free again when it returns. One lock of both bytes and one
  // unlock on POSIX, so no other open file can take the next byte in between; on Windows,
  // whose unlocks must match a lock exactly, the next byte, then this one, then the next
  // byte's unlock.
  virtual bool tryLockWhileNextFree(FileHandle file, std::uint64_t offset);
  virtual void unlock(FileHandle file, std::uint64_t offset);
  // Gives `file` the owner and group `owner` and `group` (POSIX; true on Windows). Only a
  // privileged process may give a file away.
  virtual bool setOwner(FileHandle file, std::uint32_t owner, std::uint32_t group);

  // ---- Processes and machines ----

  // Identifies this process, for naming its temporary files.
  virtual std::uint32_t processId();
  // The user this process acts as (the effective user id; 0 on Windows).
  virtual std::uint32_t userId();
  // 32 bits naming this machine and this process id namespace (container): processes that
  // share one see each other's ids. Stable for the process's life.
  virtual std::uint32_t processNamespace();
  // Whether a process with this identifier is running in this namespace.
  virtual bool processAlive(std::uint32_t id);
  // 64 bits that no other process can predict.
  virtual std::uint64_t randomBits();
  // Whether a replace can leave, for a moment, no file at all at its target: then a process
  // that dies in that moment leaves its new content only in its temporary file.
  virtual bool replaceCanLeaveNoFile();
  // Lets another process's save go on for `milliseconds` (sleeps).
  virtual void pause(unsigned milliseconds);
};

// The length of a name in the units that nameLimit counts: bytes on POSIX, UTF-16 code units
// on Windows.
std::size_t nameLength(const std::string& name);

// Whether two names (not paths) of entries in one folder name the same entry, as the file
// system matches names: byte equality on POSIX; on Windows CompareStringOrdinal ignoring case
// on the UTF-16 forms (in a folder marked case-sensitive too).
bool sameName(const std::string& first, const std::string& second);
// What sameName compares of a name, as bytes: the name itself on POSIX; on Windows the UTF-8
// form of its ordinal upper-case UTF-16 form (the name's bytes where it has no UTF-16 form).
// Names that sameName finds equal have one key. May throw std::bad_alloc.
std::string nameKey(const std::string& name);
// Whether the last component `name` of a path names a stream of a file rather than a file:
// on Windows any ':' in it ("name:stream", "name::$DATA"); never on POSIX.
bool namesStream(const std::string& name);

// The file system in use: the real one unless a test has installed another.
FileSystem& fileSystem();
// Installs `replacement` (null restores the real one) and returns the one it replaces.
FileSystem* setFileSystem(FileSystem* replacement);

}  // namespace Platform
