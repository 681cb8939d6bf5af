// What stands at a name, as the edge tests look at it without following links, and the
// sticky world-writable folders that several local users write into. POSIX only.
#pragma once

#ifndef _WIN32

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime_file.h"

namespace StoreTest {

// One entry as lstat sees it: a link is reported as the link itself.
struct EntryStatus {
  bool exists = false;
  mode_t type = 0;  // S_IFREG, S_IFLNK, S_IFIFO...
  mode_t permissions = 0;
  uid_t owner = 0;
  ino_t inode = 0;
  off_t size = 0;
  blkcnt_t blocks = 0;
};

inline EntryStatus StatusOf(const std::string& path) {
  struct stat info {};
  EntryStatus status;
  if (::lstat(path.c_str(), &info) != 0) return status;
  status.exists = true;
  status.type = info.st_mode & S_IFMT;
  status.permissions = info.st_mode & 07777;
  status.owner = info.st_uid;
  status.inode = info.st_ino;
  status.size = info.st_size;
  status.blocks = info.st_blocks;
  return status;
}

// Makes the folder `name` in `folder` as a machine's sticky world-writable folders are (/tmp, a
// service's data folder): owned by root, writable by every user, sticky, so that each user may
// remove or rename only their own entries. Returns its UTF-8 path, or empty when that failed.
inline std::string MakeStickyFolder(const TestFolder& folder, const std::string& name) {
  const std::string path = folder.file(name);
  if (::mkdir(path.c_str(), 0700) != 0 || ::chown(path.c_str(), 0, 0) != 0 ||
      ::chmod(path.c_str(), 01777) != 0) {
    return std::string();
  }
  return path;
}

}  // namespace StoreTest

#endif
