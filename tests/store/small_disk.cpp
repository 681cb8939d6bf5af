/*
 * Mounts a tmpfs over a folder for the object's lifetime and uses up its blocks or inodes, so that
 * later writes there fail with ENOSPC.
 */
#include "small_disk.h"

#ifndef _WIN32

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace StoreTest {

SmallDisk::SmallDisk(std::string folder, const char* options) : folder_(std::move(folder)) {
  mounted_ = ::mount("kavix-test", folder_.c_str(), "tmpfs", 0, options) == 0;
  if (!mounted_) error_ = std::strerror(errno);
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH lets the unmount succeed even while a file in the folder is still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

long SmallDisk::fill(const std::string& name) const {
  const int fd = ::open((folder_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return 0;
  static const char block[512] = {};
  long written = 0;
  // A short or failed write ends the loop; the bytes of a short one are not counted.
  while (::write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block)) {
    written += static_cast<long>(sizeof block);
  }
  ::close(fd);
  return written;
}

int SmallDisk::fillInodes(const std::string& prefix) const {
  int made = 0;
  for (; made < kMaxFillerFiles; ++made) {
    const std::string path = folder_ + "/" + prefix + std::to_string(made);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // Only ENOSPC counts as success.
    if (fd < 0) return errno == ENOSPC ? made : -1;
    ::close(fd);
  }
  return -1;
}

}  // namespace StoreTest

#endif
