// The durable-save floor, on POSIX only (the benchmark runs natively).
#include "bench/durable_floor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace Bench {

// Keeps the old file whole until the new one is complete: the bytes are flushed under a temporary
// name before the rename, and the folder last, since the rename is a change to the folder.
bool durableReplace(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (file < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t wrote = ::write(file, bytes.data() + done, bytes.size() - done);
    // A short write continues from done; an error or a zero count ends the loop.
    ok = wrote > 0;
    if (ok) done += static_cast<std::size_t>(wrote);
  }
  ok = ::fsync(file) == 0 && ok;
  // close stands first so that it runs even after a failure.
  ok = ::close(file) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // From here a false result comes with the new content already in place.
  if (directory < 0) return false;
  ok = ::fsync(directory) == 0;
  return ::close(directory) == 0 && ok;
}

}  // namespace Bench
