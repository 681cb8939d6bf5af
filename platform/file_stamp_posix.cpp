#include <sys/stat.h>

#include "platform/file_stamp.h"

namespace Platform {

FileStamp stampFile(const std::string& path) {
  FileStamp stamp;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return stamp;
  stamp.exists = true;
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                   static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  stamp.identity =
      static_cast<std::uint64_t>(info.st_ino) ^ (static_cast<std::uint64_t>(info.st_dev) << 32);
  stamp.changed = static_cast<std::uint64_t>(info.st_ctim.tv_sec) * 1000000000U +
                  static_cast<std::uint64_t>(info.st_ctim.tv_nsec);
  return stamp;
}

}  // namespace Platform
