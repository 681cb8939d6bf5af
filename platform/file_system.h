// The one place where the library meets the operating system's files. Everything above it
// is the same code on every platform. Each operation is virtual so that tests can make any
// of them fail on purpose; the library always goes through fileSystem().
// Paths are UTF-8 byte strings (on POSIX the bytes are the file name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// A file open for writing: a descriptor on POSIX, a HANDLE on Windows.
using FileHandle = std::intptr_t;
constexpr FileHandle kInvalidFile = -1;

class FileSystem {
 public:
  virtual ~FileSystem();

  // Opens an existing file for binary reading, sharing reading, writing and deletion with
  // other processes. Returns a C runtime file descriptor owned by the caller, or -1. A path
  // that is empty or not valid UTF-8 always fails.
  virtual int openForReading(const std::string& path);

  // Creates a new file that must not exist yet, for writing, readable by this user alone
  // until it is given its permissions. kInvalidFile on failure.
  virtual FileHandle createNew(const std::string& path);
  // Opens a file for writing, creating it or truncating it to empty. kInvalidFile on failure,
  // also for a read-only file. The one operation that takes a path that is not valid UTF-8:
  // on Windows its bytes are then a name in the ANSI code page.
  virtual FileHandle openTruncated(const std::string& path);
  // Writes all `size` bytes; false when any could not be written.
  virtual bool write(FileHandle file, const char* data, std::size_t size);
  // Pushes what was written through to the storage device.
  virtual bool flush(FileHandle file);
  // Closes the file; false when the close reported an error.
  virtual bool close(FileHandle file);

  // Puts `from` in the place of `to` in one step, `to` existing or not. On Windows a
  // replaced file keeps its permissions, and sharing errors are retried briefly.
  virtual bool replace(const std::string& from, const std::string& to);
  // Moves `from` to `to` only if nothing stands at `to`; an existing file is never replaced.
  virtual bool placeNew(const std::string& from, const std::string& to);
  // Makes the folder's entries (a replace in it) durable. True where there is nothing to do.
  virtual bool syncFolder(const std::string& folder);
  // Deletes a file; false when it could not be deleted.
  virtual bool remove(const std::string& path);

  // The names (not paths) of the folder's entries; empty when it cannot be read.
  virtual std::vector<std::string> listFolder(const std::string& folder);
  // Whether `path` names an existing file or folder.
  virtual bool exists(const std::string& path);
  // Whether an existing file may be written by this process (not read-only, not a folder).
  virtual bool isWritable(const std::string& path);
  // Gives `file` the owner, group and permission bits of the existing file `model`. Returns
  // false when they could not all be given (only a privileged process may give a file away).
  virtual bool copyPermissions(const std::string& model, FileHandle file);
  // Gives a new `file` the permissions that files this process creates get by default.
  virtual void applyDefaultPermissions(FileHandle file);
  // The path that writing should replace: where a symbolic link points (even when nothing
  // is there yet), or `path` itself.
  virtual std::string resolveLinks(const std::string& path);

  // Identifies this process, for naming its temporary files.
  virtual std::uint32_t processId();
  // Whether a replace can leave, for a moment, no file at all at its target: then a process
  // that dies in that moment leaves its new content only in its temporary file.
  virtual bool replaceCanLeaveNoFile();
  // Whether a process with this identifier is still running.
  virtual bool processAlive(std::uint32_t id);
  // 64 bits that no other process can predict.
  virtual std::uint64_t randomBits();
};

// The file system in use: the real one unless a test has installed another.
FileSystem& fileSystem();
// Installs `replacement` (null restores the real one) and returns the one it replaces.
FileSystem* setFileSystem(FileSystem* replacement);

}  // namespace Platform
