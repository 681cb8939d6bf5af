/*
 * Turns a POSIX status into a FileStamp, from one the caller already holds or from a fresh look by
 * name.
 */
#include "platform/file_stamp_posix.h"

namespace Platform {

FileStamp stampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  // Seconds are widened to 64 bits, then scaled to nanoseconds: 2 s and 5 ns give 2000000005.
  stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                   static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.identity = static_cast<std::uint64_t>(info.st_ino);
  stamp.changed = static_cast<std::uint64_t>(info.st_ctim.tv_sec) * 1000000000U +
                  static_cast<std::uint64_t>(info.st_ctim.tv_nsec);
  return stamp;
}

FileStamp stampFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FileStamp{};
  return stampOf(info);
}

}  // namespace Platform
