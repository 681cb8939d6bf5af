// The file system seam on POSIX: a path's bytes are the file name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/diagnostics.h"
#include "platform/file_stamp_posix.h"
#include "platform/file_system.h"
#include "platform/unicode.h"

namespace Platform {

namespace {

// Files that the library creates get every permission the umask allows, like fopen's.
constexpr mode_t kNewFileMode = 0666;
// Where pathconf cannot tell, the limit of every common Linux file system.
constexpr std::size_t kDefaultNameLimit = 255;
// Extended attribute lists and values larger than this are not copied (the save then
// writes in place): far above any access list or label seen on a settings file.
constexpr std::size_t kMaxAttributeBytes = 64 * 1024;

int descriptor(FileHandle file) {
  return static_cast<int>(file);
}

FileError errorOf(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return FileError::kMissing;
    case EEXIST:
    case ELOOP:  // O_NOFOLLOW met a link
      return FileError::kExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileError::kNoPermission;
    case ENOSPC:
    case EDQUOT:
      return FileError::kNoSpace;
    case ENAMETOOLONG:
      return FileError::kNameTooLong;
    case EISDIR:
    case ENXIO:  // a FIFO without a reader, a device without its driver
      return FileError::kNotRegularFile;
    case EBUSY:
    case ETXTBSY:
      return FileError::kBusy;
    case EFBIG:
      return FileError::kFileSizeLimit;
    case EIO:
      return FileError::kIo;
    default:
      return FileError::kOther;
  }
}

FileType typeOf(mode_t mode) {
  if (S_ISREG(mode)) return FileType::kRegular;
  if (S_ISDIR(mode)) return FileType::kFolder;
  if (S_ISLNK(mode)) return FileType::kLink;
  return FileType::kOther;
}

FileInfo infoOf(const struct stat& status) {
  FileInfo info;
  info.type = typeOf(status.st_mode);
  info.size = static_cast<std::uint64_t>(status.st_size);
  info.owner = status.st_uid;
  info.group = status.st_gid;
  info.mode = status.st_mode & 07777;
  info.stamp = stampOf(status);
  info.stamped = true;
  return info;
}

// Files made while the umask cannot be learned: private, whatever the umask is.
constexpr mode_t kUnknownUmaskMode = 0600;

// The process's umask, read without changing it (umask(2) would, for every thread); false
// where /proc cannot tell (no /proc, no free descriptor, a kernel without the line).
bool currentUmask(mode_t& mask) {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  char text[4096];
  ssize_t length = fd < 0 ? -1 : ::read(fd, text, sizeof text - 1);
  if (fd >= 0) ::close(fd);
  if (length > 0) {
    text[length] = '\0';
    if (const char* line = std::strstr(text, "Umask:")) {
      mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8) & 0777);
      return true;
    }
  }
  return false;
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

// Opens `path` without blocking and keeps the descriptor only for a regular file, which
// `status` then describes; the descriptor stays non-blocking.
int openNonBlocking(const std::string& path, int flags, FileError& error, mode_t newFileMode,
                    struct stat& status) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, newFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errorOf(errno);
    return -1;
  }
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    error = FileError::kNotRegularFile;
    return -1;
  }
  error = FileError::kNone;
  return fd;
}

// openNonBlocking, with the blocking mode restored for the reads and writes that follow.
FileHandle openRegular(const std::string& path, int flags, FileError& error) {
  struct stat status {};
  const int fd = openNonBlocking(path, flags, error, kNewFileMode, status);
  if (fd < 0) return kInvalidFile;
  // Regular files never block; the flag is cleared all the same so that nothing depends on
  // how a file system treats it.
  ::fcntl(fd, F_SETFL, flags & (O_APPEND));
  return fd;
}

// FNV-1a, for folding machine and namespace names into 32 bits.
std::uint32_t fold(std::uint32_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

std::uint32_t computeNamespace() {
  std::uint32_t hash = 2166136261u;
  char machine[256] = {};
  const int fd = ::open("/etc/machine-id", O_RDONLY | O_CLOEXEC);
  ssize_t length = fd < 0 ? -1 : ::read(fd, machine, sizeof machine);
  if (fd >= 0) ::close(fd);
  if (length <= 0)
    length = ::gethostname(machine, sizeof machine - 1) == 0
                 ? static_cast<ssize_t>(std::strlen(machine))
                 : 0;
  hash = fold(hash, machine, static_cast<std::size_t>(length));
  // The pid namespace's identity: its inode and device.
  struct stat space {};
  if (::stat("/proc/self/ns/pid", &space) == 0) {
    hash = fold(hash, &space.st_ino, sizeof space.st_ino);
    hash = fold(hash, &space.st_dev, sizeof space.st_dev);
  }
  return hash;
}

}  // namespace

FileError fileErrorOf(int code) {
  return errorOf(code);
}

std::size_t nameLength(const std::string& name) {
  return name.size();
}

FileHandle FileSystem::openToRead(const std::string& path, FileError& error) {
  if (path.empty()) {
    error = FileError::kMissing;
    return kInvalidFile;
  }
  return openRegular(path, O_RDONLY, error);
}

int FileSystem::openDescriptorToRead(const std::string& path) {
  // The same file as Windows reaches by the UTF-16 name, so the same paths fail.
  if (path.empty() || utf8ToUtf16(path).empty()) return -1;
  FileError error = FileError::kNone;
  return static_cast<int>(openRegular(path, O_RDONLY, error));
}

long long FileSystem::read(FileHandle file, char* data, std::size_t size) {
  ssize_t got = -1;
  do {
    got = ::read(descriptor(file), data, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

FileHandle FileSystem::createNew(const std::string& path, FileError& error) {
  // Private until copyAccess or setMode: nobody else may open it first.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  error = fd < 0 ? errorOf(errno) : FileError::kNone;
  return fd < 0 ? kInvalidFile : fd;
}

FileHandle FileSystem::openForWriting(const std::string& path, bool create, FileError& error) {
  if (path.empty()) {
    error = FileError::kMissing;
    return kInvalidFile;
  }
  return openRegular(path, O_WRONLY | (create ? O_CREAT : 0), error);
}

bool FileSystem::write(FileHandle file, const char* data, std::size_t size, FileError& error) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor(file), data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errorOf(errno) : FileError::kNoSpace;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  error = FileError::kNone;
  return true;
}

bool FileSystem::setSize(FileHandle file, std::uint64_t size) {
  int result = 0;
  do {
    result = ::ftruncate(descriptor(file), static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result == 0;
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

bool FileSystem::replace(const std::string& from, const std::string& to, FileError& error) {
  const bool done = ::rename(from.c_str(), to.c_str()) == 0;
  error = done ? FileError::kNone : errorOf(errno);
  return done;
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

std::vector<std::string> FileSystem::listFolder(const std::string& folder, const std::string&) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

FileInfo FileSystem::info(const std::string& path, bool followLinks) {
  struct stat status {};
  const int result = followLinks ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (result != 0) {
    FileInfo missing;
    missing.error = errorOf(errno);
    missing.stamped = true;
    return missing;
  }
  return infoOf(status);
}

FileStamp FileSystem::stamp(const std::string& path) {
  return stampFile(path);
}

FileInfo FileSystem::info(FileHandle file) {
  struct stat status {};
  if (::fstat(descriptor(file), &status) != 0) return FileInfo{};
  return infoOf(status);
}

std::string FileSystem::readLink(const std::string& path) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(path.c_str(), &target[0], target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::string();
  target.resize(static_cast<std::size_t>(length));
  return target;
}

bool FileSystem::mayWrite(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0;
}

bool FileSystem::mayCreateIn(const std::string& folder) {
  // Write and search permission make an entry; a read-only mount fails with EROFS.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string FileSystem::absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  const std::unique_ptr<char, void (*)(void*)> folder(::getcwd(nullptr, 0), std::free);
  if (!folder) return std::string();
  std::string absolute(folder.get());
  if (absolute.empty() || absolute.back() != '/') absolute += '/';
  return absolute + path;
}

std::size_t FileSystem::nameLimit(const std::string& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kDefaultNameLimit;
}

bool FileSystem::copyAccess(const std::string& model, const FileInfo& wanted, FileHandle file) {
  struct stat made {};
  if (::fstat(descriptor(file), &made) != 0) return false;
  // The owner first: changing it may clear set-user-ID bits that fchmod then restores.
  if (made.st_uid != wanted.owner || made.st_gid != wanted.group) {
    if (::fchown(descriptor(file), wanted.owner, wanted.group) != 0) return false;
  }
  if (::fchmod(descriptor(file), static_cast<mode_t>(wanted.mode & 07777)) != 0) return false;
  // The access list is the extended attribute system.posix_acl_access; set after the mode,
  // it also sets the group bits to its mask, as they were on the model.
  // Both buffers on the heap: a host thread may have little stack.
  std::unique_ptr<char[]> names(new char[kMaxAttributeBytes]);
  const ssize_t listed = ::listxattr(model.c_str(), names.get(), kMaxAttributeBytes);
  if (listed < 0) return errno == ENOTSUP;  // a file system without them: nothing to copy
  if (listed == 0) return true;
  std::unique_ptr<char[]> value(new char[kMaxAttributeBytes]);
  for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names.get() + at)) + 1) {
    const char* name = names.get() + at;
    const ssize_t size = ::getxattr(model.c_str(), name, value.get(), kMaxAttributeBytes);
    if (size < 0) return false;
    if (::fsetxattr(descriptor(file), name, value.get(), static_cast<std::size_t>(size), 0) != 0) {
      return false;
    }
  }
  return true;
}

FileHandle FileSystem::openLockFile(const std::string& path, bool create, FileError& error,
                                    FileInfo& opened) {
  const int flags = O_RDWR | O_NOFOLLOW | (create ? O_CREAT | O_EXCL : 0);
  struct stat status {};
  // Never read nor written: it stays non-blocking.
  const int fd = openNonBlocking(path, flags, error, 0600, status);
  if (fd < 0) return kInvalidFile;
  opened = infoOf(status);
  return fd;
}

namespace {

bool lockBytes(FileHandle file, std::uint64_t offset, off_t count, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = count;
  int result = 0;
  do {
    result = ::fcntl(descriptor(file), F_OFD_SETLK, &range);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool lockByte(FileHandle file, std::uint64_t offset, short type) {
  return lockBytes(file, offset, 1, type);
}

}  // namespace

bool FileSystem::tryLock(FileHandle file, std::uint64_t offset) {
  return lockByte(file, offset, F_WRLCK);
}

bool FileSystem::tryLockWhileNextFree(FileHandle file, std::uint64_t offset) {
  if (!lockBytes(file, offset, 2, F_WRLCK)) return false;
  // An open file description's locks split: the byte at `offset` stays locked.
  lockByte(file, offset + 1, F_UNLCK);
  return true;
}

void FileSystem::unlock(FileHandle file, std::uint64_t offset) {
  lockByte(file, offset, F_UNLCK);
}

bool FileSystem::setOwner(FileHandle file, std::uint32_t owner, std::uint32_t group) {
  return ::fchown(descriptor(file), owner, group) == 0;
}

bool FileSystem::setMode(FileHandle file, std::uint32_t mode) {
  return ::fchmod(descriptor(file), static_cast<mode_t>(mode & 07777)) == 0;
}

std::uint32_t FileSystem::defaultMode() {
  mode_t mask = 0;
  return currentUmask(mask) ? kNewFileMode & ~mask : kUnknownUmaskMode;
}

std::uint64_t FileSystem::fileSizeLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return UINT64_MAX;
  }
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

bool FileSystem::replaceCanLeaveNoFile() {
  return false;
}

void FileSystem::pause(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint32_t FileSystem::processId() {
  return static_cast<std::uint32_t>(::getpid());
}

std::uint32_t FileSystem::userId() {
  return static_cast<std::uint32_t>(::geteuid());
}

std::uint32_t FileSystem::processNamespace() {
  static const std::uint32_t space = computeNamespace();
  return space;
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
