// Watching on Linux: inotify on the file's folder (and on its link target's folder), events
// filtered by the file's name; polling on network and user-space file systems, whose
// changes made elsewhere raise no inotify event.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "tools/file_watcher.h"

namespace Tool {

namespace {

// File system types (statfs f_type) whose changes by other machines or by a user-space
// server inotify does not see.
struct RemoteType {
  unsigned long type;
  const char* name;
};
constexpr RemoteType kRemoteFileSystems[] = {
    {0x6969UL, "NFS"},
    {0xFF534D42UL, "CIFS"},
    {0xFE534D42UL, "SMB2"},
    {0x517BUL, "SMB"},
    {0x65735546UL, "FUSE"},
    {0x01021997UL, "9P"},
    {0x564C0000UL, "Vbox shared folder"},
};

// Enough room for a burst of events; inotify reports an overflow when more are queued.
constexpr std::size_t kEventBufferSize = 64 * 1024;

// The events that can change what a read of the file finds.
constexpr std::uint32_t kFileEvents =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB;
// The watched folder itself went away: asked for, and what the kernel adds when its watch ends.
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kFolderEndEvents = kFolderEvents | IN_IGNORED | IN_UNMOUNT;

struct Watched {
  int descriptor;
  std::string name;
};

class InotifyWatcher : public FileWatcher {
 public:
  InotifyWatcher(int fd, std::vector<Watched> watched) : fd_(fd), watched_(std::move(watched)) {}
  ~InotifyWatcher() override { ::close(fd_); }

  Wait wait(int timeoutMilliseconds) override {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
      int pause = -1;
      if (timeoutMilliseconds >= 0) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (spent >= timeoutMilliseconds) return Wait::kTimedOut;
        pause = static_cast<int>(timeoutMilliseconds - spent);
      }
      const Readiness ready = waitReadable(pause);
      if (ready == Readiness::kFailed) return Wait::kFailed;
      if (ready == Readiness::kQuiet) continue;
      const Seen seen = drain();
      if (seen == Seen::kFolderGone) return Wait::kFailed;
      if (seen == Seen::kFile) return settle();
    }
  }

  std::string mechanism() const override { return "inotify"; }

 private:
  enum class Readiness { kReadable, kQuiet, kFailed };
  enum class Seen { kNothing, kFile, kFolderGone };

  Readiness waitReadable(int milliseconds) {
    pollfd entry{fd_, POLLIN, 0};
    const int got = ::poll(&entry, 1, milliseconds);
    if (got < 0) return errno == EINTR ? Readiness::kQuiet : Readiness::kFailed;
    return got == 0 ? Readiness::kQuiet : Readiness::kReadable;
  }

  // Reads every queued event; what the most telling of them was.
  Seen drain() {
    alignas(inotify_event) char buffer[kEventBufferSize];
    Seen seen = Seen::kNothing;
    for (;;) {
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      if (length < 0 && errno == EINTR) continue;
      if (length <= 0) return seen;  // EAGAIN: nothing more queued
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if ((event->mask & IN_Q_OVERFLOW) != 0) {
          if (seen == Seen::kNothing) seen = Seen::kFile;  // lost events may have been ours
        } else if ((event->mask & kFolderEndEvents) != 0) {
          seen = Seen::kFolderGone;
        } else if ((event->mask & kFileEvents) != 0 && event->len > 0 && concerns(*event)) {
          if (seen == Seen::kNothing) seen = Seen::kFile;
        }
      }
    }
  }

  bool concerns(const inotify_event& event) const {
    for (const Watched& watched : watched_) {
      if (watched.descriptor == event.wd && watched.name == event.name) return true;
    }
    return false;
  }

  // Waits for the folder to fall quiet, so that one save makes one notification.
  Wait settle() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(kMaxSettleMilliseconds)) {
      const Readiness ready = waitReadable(kSettleMilliseconds);
      if (ready == Readiness::kFailed) return Wait::kFailed;
      if (ready == Readiness::kQuiet) break;
      if (drain() == Seen::kFolderGone) return Wait::kFailed;
    }
    return Wait::kChanged;
  }

  int fd_;
  std::vector<Watched> watched_;
};

}  // namespace

std::string RemoteFileSystem(const std::string& folder) {
  struct statfs info {};
  if (::statfs(folder.c_str(), &info) != 0) return std::string();
  const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
  for (const RemoteType& remote : kRemoteFileSystems) {
    if (remote.type == type) return std::string("a ") + remote.name + " file system";
  }
  return std::string();
}

std::unique_ptr<FileWatcher> CreateNotifying(const std::vector<WatchedPlace>& places,
                                             std::string& reason) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    reason = std::string("inotify is unavailable (") + std::strerror(errno) + ")";
    return nullptr;
  }
  std::vector<Watched> watched;
  for (const auto& place : places) {
    const int descriptor =
        ::inotify_add_watch(fd, place.folder.c_str(), kFileEvents | kFolderEvents | IN_ONLYDIR);
    if (descriptor < 0) {
      reason = "the folder " + place.folder + " cannot be watched (" + std::strerror(errno) + ")";
      ::close(fd);
      return nullptr;
    }
    watched.push_back(Watched{descriptor, place.name});
  }
  return std::unique_ptr<FileWatcher>(new InotifyWatcher(fd, std::move(watched)));
}

}  // namespace Tool
