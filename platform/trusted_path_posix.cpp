// The rule of sticky world-writable folders on POSIX (trusted_path.h): a walk of a path's
// folders through descriptors, each entry judged in the folder that holds it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>

#include "platform/diagnostics.h"
#include "platform/file_system.h"
#include "platform/trusted_path.h"

namespace Platform {
namespace {

// As many links as the kernel itself follows before it gives up (ELOOP).
constexpr int kMaxLinkHops = 40;

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

FileInfo FolderInfoOf(const struct stat& status) {
  FileInfo info;
  info.type = S_ISDIR(status.st_mode) ? FileType::kFolder : FileType::kOther;
  info.owner = status.st_uid;
  info.mode = status.st_mode & 07777;
  return info;
}

// Splits `path` at its separators, in order, leaving out empty components and ".".
void AppendComponents(const std::string& path, std::deque<std::string>& components, bool atFront) {
  std::deque<std::string> found;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") found.push_back(std::move(part));
    start = end + 1;
  }
  if (atFront) {
    components.insert(components.begin(), found.begin(), found.end());
  } else {
    components.insert(components.end(), found.begin(), found.end());
  }
}

int OpenFolder(int at, const char* name) {
  int fd = -1;
  do {
    fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The folder `folder` as a descriptor reached by the rule, and what it is; -1 with `trust`
// and errno saying why not.
int WalkToFolder(const std::string& folder, std::uint32_t user, FolderTrust& trust,
                 FileInfo& reached) {
  std::deque<std::string> components;
  AppendComponents(folder, components, false);
  Descriptor at(OpenFolder(AT_FDCWD, folder.empty() || folder[0] != '/' ? "." : "/"));
  trust = FolderTrust::kLookFailed;
  int hops = 0;
  struct stat status {};
  if (at.get() < 0 || ::fstat(at.get(), &status) != 0) return -1;
  FileInfo current = FolderInfoOf(status);
  while (!components.empty()) {
    const std::string name = std::move(components.front());
    components.pop_front();
    struct stat entry {};
    if (::fstatat(at.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) trust = FolderTrust::kMissing;
      return -1;
    }
    const bool sticky = isStickyWorldWritable(current);
    if (S_ISLNK(entry.st_mode)) {
      if (!mayTrustEntry(sticky, current.owner, entry.st_uid, user)) {
        trust = FolderTrust::kRefused;
        return -1;
      }
      if (++hops > kMaxLinkHops) {
        errno = ELOOP;
        return -1;
      }
      // Some file systems report no size for a link: then a path's longest.
      const std::size_t size = entry.st_size > 0 ? static_cast<std::size_t>(entry.st_size) : 4096;
      std::string text(size + 1, '\0');
      const ssize_t length = ::readlinkat(at.get(), name.c_str(), &text[0], text.size());
      if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
        if (length >= 0) errno = EAGAIN;  // the link changed while it was read
        return -1;
      }
      text.resize(static_cast<std::size_t>(length));
      AppendComponents(text, components, true);
      if (!text.empty() && text[0] == '/') at.reset(OpenFolder(AT_FDCWD, "/"));
    } else if (!S_ISDIR(entry.st_mode)) {
      errno = ENOTDIR;
      trust = FolderTrust::kMissing;
      return -1;
    } else {
      at.reset(OpenFolder(at.get(), name.c_str()));
    }
    if (at.get() < 0 || ::fstat(at.get(), &status) != 0) return -1;
    current = FolderInfoOf(status);
  }
  trust = FolderTrust::kTrusted;
  reached = current;
  return at.release();
}

}  // namespace

FolderTrust FileSystem::trustFolder(const std::string& folder, FileError& error) {
  // Out of memory goes to the caller, as every operation of the seam that builds strings.
  error = FileError::kNone;
  FolderTrust trust = FolderTrust::kLookFailed;
  FileInfo reached;
  const Descriptor at(WalkToFolder(folder, userId(), trust, reached));
  if (at.get() < 0 && trust == FolderTrust::kLookFailed) error = fileErrorOf(errno);
  return trust;
}

int openLogFile(const std::string& path) {
  try {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return -1;
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    const std::uint32_t user = fileSystem().userId();
    FolderTrust trust = FolderTrust::kLookFailed;
    FileInfo reached;
    const Descriptor at(WalkToFolder(folder, user, trust, reached));
    if (at.get() < 0) return -1;
    Descriptor log;
    do {
      log.reset(::openat(
          at.get(), name.c_str(),
          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
    } while (log.get() < 0 && errno == EINTR);
    struct stat status {};
    if (log.get() < 0 || ::fstat(log.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !mayTrustEntry(isStickyWorldWritable(reached), reached.owner, status.st_uid, user)) {
      return -1;
    }
    return log.release();
  } catch (...) {
    return -1;
  }
}

}  // namespace Platform
