// The watcher that works everywhere: it looks at the file's stamp every kPollMilliseconds.
#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "tools/file_watcher.h"

namespace Tool {

namespace {

#ifdef _WIN32
// Reports changes to a file by sleeping, taking the file's stamp again and comparing it with the
// last one kept; a helper splits a path into folder and name. The stamp is first taken at
// construction and replaced only when a change is reported, so a change made between two waits is
// found by the next.
constexpr char kSeparators[] = "/\\:";  // ':' ends a drive, as in "C:name"
#else
constexpr char kSeparators[] = "/";
#endif

class PollingWatcher : public FileWatcher {
 public:
  // Stamps path_, not the parameter, which has been moved from by then; this needs path_ declared
  // before last_.
  explicit PollingWatcher(std::string path) : path_(std::move(path)), last_(StampFile(path_)) {}

  Wait wait(int timeoutMilliseconds) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
      auto pause = std::chrono::milliseconds(kPollMilliseconds);
      if (timeoutMilliseconds >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A timeout of 0 ends here before the file is looked at.
        if (left.count() <= 0) return Wait::kTimedOut;
        // With 30 ms left and a longer interval, it sleeps 30 ms and looks once more before timing
        // out.
        pause = std::min(pause, left);
      }
      std::this_thread::sleep_for(pause);
      const FileStamp now = StampFile(path_);
      if (now != last_) {
        last_ = now;
        return Wait::kChanged;
      }
    }
  }

  std::string mechanism() const override {
    return "polling every " + std::to_string(kPollMilliseconds) + " ms";
  }

 private:
  std::string path_;
  FileStamp last_;
};

}  // namespace

FileWatcher::~FileWatcher() = default;

std::unique_ptr<FileWatcher> FileWatcher::createPolling(const std::string& path) {
  return std::unique_ptr<FileWatcher>(new PollingWatcher(path));
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t cut = path.find_last_of(kSeparators);
  if (cut == std::string::npos) {
    folder = ".";
    name = path;
    return;
  }
  // The separator stays with the folder: "/a" gives "/" and "a", where dropping it would leave an
  // empty folder.
  folder = path.substr(0, cut + 1);
  name = path.substr(cut + 1);
}

}  // namespace Tool
