// What a look at a file tells of its version without reading it: what a watcher that polls
// compares between two looks, and what the store compares to tell whether another process
// has saved the runtime file since this one last read or saved it.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// Equal stamps mean no visible change.
struct FileStamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t modified = 0;   // in the platform's finest unit
  std::uint64_t device = 0;    // the device, or a Windows volume's serial number
  std::uint64_t identity = 0;  // inode, or a Windows file index: a renamed-over file differs
  std::uint64_t changed = 0;   // status change time, or the creation time on Windows

  bool operator==(const FileStamp& other) const {
    return exists == other.exists && size == other.size && modified == other.modified &&
           device == other.device && identity == other.identity && changed == other.changed;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of the file at `path` (UTF-8), following symbolic links; `exists` false when it
// cannot be queried.
FileStamp stampFile(const std::string& path);

}  // namespace Platform
