// The diagnostics primitives on POSIX.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/diagnostics.h"
#include "platform/trusted_path.h"

namespace Platform {
namespace {

// The handle that openLog gives for "stderr"; closeLog leaves it open.
constexpr FileHandle kStandardError = 2;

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
  if (setting == "stderr") return kStandardError;
  if (setting.empty()) return kInvalidFile;
  // Every folder on the way and the file itself by the rule of sticky world-writable folders.
  const int fd = openLogFile(setting);
  if (fd < 0) return kInvalidFile;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return kInvalidFile;
  }
  return fd;
}

void writeLog(FileHandle log, const std::string& line) {
  if (log == kInvalidFile) return;
  const int fd = static_cast<int>(log);
  // The standard error stream may be a full pipe or a stopped terminal, and its blocking
  // mode belongs to the host: the line goes only when it can go at once.
  if (log == kStandardError) {
    struct pollfd ready = {fd, POLLOUT, 0};
    if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return;
  }
  ssize_t written = -1;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
}

void closeLog(FileHandle log) {
  if (log != kInvalidFile && log != kStandardError) ::close(static_cast<int>(log));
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
