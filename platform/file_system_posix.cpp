// The file system seam on POSIX: a path's bytes are the file name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/file_system.h"
#include "platform/unicode.h"

namespace Platform {

namespace {

// Files that the library creates get every permission the umask allows, like fopen's.
constexpr mode_t kNewFileMode = 0666;
// As many links as the kernel itself follows before it gives up (ELOOP).
constexpr int kMaxLinkHops = 40;

// The process's umask, read without changing it (umask(2) would, for every thread).
mode_t currentUmask() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  char text[4096];
  ssize_t length = fd < 0 ? -1 : ::read(fd, text, sizeof text - 1);
  if (fd >= 0) ::close(fd);
  if (length > 0) {
    text[length] = '\0';
    if (const char* line = std::strstr(text, "Umask:")) {
      return static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8) & 0777);
    }
  }
  return 022;
}

int descriptor(FileHandle file) {
  return static_cast<int>(file);
}

FileHandle openForWriting(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, kNewFileMode);
  return fd < 0 ? kInvalidFile : fd;
}

bool readFully(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = ::read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Where getrandom is missing (old kernels), the kernel's random device serves the same bits.
bool randomFromDevice(void* data, std::size_t size) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = readFully(fd, data, size);
  ::close(fd);
  return ok;
}

}  // namespace

int FileSystem::openForReading(const std::string& path) {
  // The same file as Windows reaches by the UTF-16 name, so the same paths fail.
  if (path.empty() || utf8ToUtf16(path).empty()) return -1;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);  // a folder opens on POSIX but is no file to read, as on Windows
    return -1;
  }
  return fd;
}

FileHandle FileSystem::createNew(const std::string& path) {
  // Private until copyPermissions or applyDefaultPermissions: nobody else may open it first.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  return fd < 0 ? kInvalidFile : fd;
}

FileHandle FileSystem::openTruncated(const std::string& path) {
  return openForWriting(path, O_CREAT | O_TRUNC);
}

bool FileSystem::write(FileHandle file, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor(file), data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool FileSystem::flush(FileHandle file) {
  int result = 0;
  do {
    result = ::fsync(descriptor(file));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool FileSystem::close(FileHandle file) {
  // After EINTR the descriptor is already released on Linux; closing again could hit another.
  return ::close(descriptor(file)) == 0 || errno == EINTR;
}

bool FileSystem::replace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileSystem::placeNew(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // The file system cannot rename without replacing: a hard link is made only where no
  // entry exists, in one step; then the old name goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return false;
  // Nor links (FAT, some network shares): look, then rename.
  struct stat info {};
  return ::lstat(to.c_str(), &info) != 0 && errno == ENOENT &&
         ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileSystem::syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int result = 0;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  // Some file systems cannot sync a folder at all; their entries are as durable as they get.
  const bool ok = result == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

bool FileSystem::remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

std::vector<std::string> FileSystem::listFolder(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

bool FileSystem::exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool FileSystem::isWritable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  return ::access(path.c_str(), W_OK) == 0;
}

bool FileSystem::copyPermissions(const std::string& model, FileHandle file) {
  struct stat wanted {};
  struct stat made {};
  if (::stat(model.c_str(), &wanted) != 0 || ::fstat(descriptor(file), &made) != 0) return false;
  // The owner first: changing it may clear set-user-ID bits that fchmod then restores.
  if (made.st_uid != wanted.st_uid || made.st_gid != wanted.st_gid) {
    if (::fchown(descriptor(file), wanted.st_uid, wanted.st_gid) != 0) return false;
  }
  return ::fchmod(descriptor(file), wanted.st_mode & 07777) == 0;
}

void FileSystem::applyDefaultPermissions(FileHandle file) {
  if (::fchmod(descriptor(file), kNewFileMode & ~currentUmask()) != 0) {
    // The file stays readable by this user alone.
  }
}

bool FileSystem::replaceCanLeaveNoFile() {
  return false;
}

std::string FileSystem::resolveLinks(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr),
                                                        std::free);
  if (resolved) return std::string(resolved.get());
  // A dangling link: follow it by hand to the name where the file is to be made.
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), &target[0], target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = current.find_last_of('/');
    current = target[0] == '/' || slash == std::string::npos
                  ? target
                  : current.substr(0, slash + 1) + target;
  }
  return path;  // a loop of links: nothing can be made there
}

std::uint32_t FileSystem::processId() {
  return static_cast<std::uint32_t>(::getpid());
}

bool FileSystem::processAlive(std::uint32_t id) {
  // 0 and values beyond pid_t would address process groups, not one process.
  if (id == 0 || id > static_cast<std::uint32_t>(INT_MAX)) return false;
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

std::uint64_t FileSystem::randomBits() {
  std::uint64_t bits = 0;
  ssize_t got = -1;
  do {
    got = ::getrandom(&bits, sizeof bits, 0);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof bits) || randomFromDevice(&bits, sizeof bits)) {
    return bits;
  }
  // No random source at all: still distinct per call and process, and createNew never
  // opens a file that already exists, so a guessed name cannot be abused.
  static std::uint64_t counter = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<std::uint64_t>(now) ^ (++counter << 48) ^ processId();
}

}  // namespace Platform
