// The diagnostics primitives on POSIX.
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/diagnostics.h"

namespace Platform {
namespace {

// The handle that openLog gives for "stderr"; closeLog leaves it open.
constexpr int kStandardErrorFd = 2;

// The signals a log write may raise or be stopped by, blocked in the calling thread for the
// length of the write: SIGPIPE (a pipe without a reader), SIGXFSZ (the file size limit) and
// SIGTTOU (a background process writing to a terminal with TOSTOP, which is then let
// through). A SIGPIPE or SIGXFSZ that is pending after the write, was not before it, and
// whose errno the write returned is the write's own and is taken back; any other stays.
class QuietSignals {
 public:
  QuietSignals() {
    sigemptyset(&blocked_);
    sigaddset(&blocked_, SIGPIPE);
    sigaddset(&blocked_, SIGXFSZ);
    sigaddset(&blocked_, SIGTTOU);
    active_ = ::pthread_sigmask(SIG_BLOCK, &blocked_, &previous_) == 0;
    sigemptyset(&pendingBefore_);
    if (active_) ::sigpending(&pendingBefore_);
  }
  ~QuietSignals() {
    if (active_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  QuietSignals(const QuietSignals&) = delete;
  QuietSignals& operator=(const QuietSignals&) = delete;

  // After a write that failed with `error`.
  void takeBackRaisedBy(int error) const {
    if (!active_) return;
    if (error == EPIPE) takeBack(SIGPIPE);
    if (error == EFBIG) takeBack(SIGXFSZ);
  }

 private:
  void takeBack(int signal) const {
    if (sigismember(&pendingBefore_, signal) == 1) return;
    sigset_t pending;
    sigemptyset(&pending);
    if (::sigpending(&pending) != 0 || sigismember(&pending, signal) != 1) return;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    const struct timespec now = {0, 0};
    while (::sigtimedwait(&only, nullptr, &now) < 0 && errno == EINTR) {
    }
  }

  sigset_t blocked_;
  sigset_t previous_;
  sigset_t pendingBefore_;
  bool active_ = false;
};

// One write(2), retried only when a signal interrupted it before any byte went.
LogWrite WriteOnce(int fd, const std::string& lines, const QuietSignals& quiet) {
  ssize_t written = -1;
  do {
    written = ::write(fd, lines.data(), lines.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    quiet.takeBackRaisedBy(errno);
    return LogWrite::kDropped;
  }
  if (written == 0) return LogWrite::kDropped;
  return static_cast<std::size_t>(written) == lines.size() ? LogWrite::kWritten : LogWrite::kCut;
}

// A regular file (the log file, or a standard error stream redirected to one): nothing is
// begun that would pass the file size limit, where the kernel would raise SIGXFSZ.
LogWrite WriteRegular(int fd, const std::string& lines, const QuietSignals& quiet) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return LogWrite::kDropped;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const int flags = ::fcntl(fd, F_GETFL);
    off_t at = status.st_size;
    if (flags >= 0 && (flags & O_APPEND) == 0) at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) return LogWrite::kDropped;
    if (static_cast<std::uint64_t>(at) + lines.size() >
        static_cast<std::uint64_t>(limit.rlim_cur)) {
      return LogWrite::kDropped;
    }
  }
  return WriteOnce(fd, lines, quiet);
}

// Whether a pipe takes `size` bytes whole in one non-blocking write: up to PIPE_BUF bytes
// always go whole or not at all. A longer write fills whole pages, and the pages that hold
// the unread bytes may be partly empty, so it goes only into an empty pipe that holds it.
bool PipeHasRoomFor(int fd, std::size_t size) {
  if (size <= PIPE_BUF) return true;
  const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
  int unread = 0;
  return capacity > 0 && ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0 &&
         size <= static_cast<std::size_t>(capacity);
}

// The standard error stream, whose descriptor and its blocking mode are the host's. A pipe,
// FIFO or terminal is written through a description of its own, opened anew without
// blocking (/proc/self/fd/2), so the host's stays as it is; a socket with send(2) without
// waiting; a regular file, a block device and other character devices (/dev/null) directly.
LogWrite WriteStandardError(const std::string& lines, const QuietSignals& quiet) {
  struct stat status {};
  if (::fstat(kStandardErrorFd, &status) != 0) return LogWrite::kDropped;
  if (S_ISREG(status.st_mode)) return WriteRegular(kStandardErrorFd, lines, quiet);
  if (S_ISSOCK(status.st_mode)) {
    ssize_t sent = -1;
    do {
      sent = ::send(kStandardErrorFd, lines.data(), lines.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent <= 0) return LogWrite::kDropped;
    return static_cast<std::size_t>(sent) == lines.size() ? LogWrite::kWritten : LogWrite::kCut;
  }
  const bool pipe = S_ISFIFO(status.st_mode);
  if (!pipe && !(S_ISCHR(status.st_mode) && ::isatty(kStandardErrorFd) == 1)) {
    return WriteOnce(kStandardErrorFd, lines, quiet);
  }
  int own = -1;
  do {
    own = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (own < 0 && errno == EINTR);
  // No reader (ENXIO), no /proc: no line.
  if (own < 0) return LogWrite::kDropped;
  struct stat reopened {};
  LogWrite result = LogWrite::kDropped;
  if (::fstat(own, &reopened) == 0 && reopened.st_dev == status.st_dev &&
      reopened.st_ino == status.st_ino && (!pipe || PipeHasRoomFor(own, lines.size()))) {
    result = WriteOnce(own, lines, quiet);
  }
  ::close(own);
  return result;
}

}  // namespace

int lastSystemError() {
  return errno;
}

void clearSystemError() {
  errno = 0;
}

std::string systemErrorText(int code) {
  if (code == 0) return std::string();
  char buffer[256] = {};
  // The GNU strerror_r returns its text, which may or may not be in the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return text != nullptr ? std::string(text) : std::string();
#else
  return ::strerror_r(code, buffer, sizeof buffer) == 0 ? std::string(buffer) : std::string();
#endif
}

std::string environmentValue(const char* name) {
  const char* value = ::secure_getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

FileHandle openLog(const std::string& setting) {
  if (setting == "stderr") return kStandardErrorLog;
  if (setting.empty()) return kInvalidFile;
  int fd = -1;
  do {
    fd = ::open(setting.c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kInvalidFile;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return kInvalidFile;
  }
  return fd;
}

LogWrite writeLog(FileHandle log, const std::string& lines) {
  if (log == kInvalidFile || lines.empty()) return LogWrite::kDropped;
  const int errorSaved = errno;
  const QuietSignals quiet;
  const LogWrite result = log == kStandardErrorLog
                              ? WriteStandardError(lines, quiet)
                              : WriteRegular(static_cast<int>(log), lines, quiet);
  errno = errorSaved;
  return result;
}

std::uint64_t logSize(FileHandle log) {
  struct stat status {};
  if (log < 0 || ::fstat(static_cast<int>(log), &status) != 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

bool logIsAt(FileHandle log, const std::string& path) {
  struct stat open {};
  struct stat named {};
  return log >= 0 && ::fstat(static_cast<int>(log), &open) == 0 &&
         ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool rotateLog(FileHandle log, const std::string& path) {
  if (log < 0) return false;
  const int fd = static_cast<int>(log);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  bool renamed = false;
  try {
    renamed = logIsAt(log, path) && ::rename(path.c_str(), (path + ".1").c_str()) == 0;
  } catch (...) {
  }
  ::flock(fd, LOCK_UN);
  return renamed;
}

void closeLog(FileHandle log) {
  if (log >= 0) ::close(static_cast<int>(log));
}

void debugOutput(const std::string&) {}

std::string utcTime() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm parts {};
  ::gmtime_r(&now.tv_sec, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(now.tv_nsec / 1000000));
  return text;
}

}  // namespace Platform
