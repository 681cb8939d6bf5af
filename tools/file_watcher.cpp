// The choice of a watcher, made once for every platform, and the watcher that works
// everywhere: it looks at the file's stamp (platform/file_stamp.h) every kPollMilliseconds.
#include "tools/file_watcher.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/file_stamp.h"
#include "store/protocol/runtime_file_protocol.h"

namespace Tool {

namespace {

#ifdef _WIN32
constexpr char kSeparators[] = "/\\:";  // ':' ends a drive, as in "C:name"
#else
constexpr char kSeparators[] = "/";
#endif

class PollingWatcher : public FileWatcher {
 public:
  // The first stamp is taken here, so a change made between creation and the first wait is still
  // reported.
  explicit PollingWatcher(std::string path)
      : path_(std::move(path)), last_(Platform::stampFile(path_)) {}

  Wait wait(int timeoutMilliseconds) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
      auto pause = std::chrono::milliseconds(kPollMilliseconds);
      if (timeoutMilliseconds >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Checked before the file is looked at: a timeout of 0 returns at once, and a change not
        // yet seen stays for the next call because last_ is untouched.
        if (left.count() <= 0) return Wait::kTimedOut;
        // The last pause is cut to the time left: a timeout of 600 ms sleeps 250, 250 and about
        // 100, with a look after each.
        pause = std::min(pause, left);
      }
      std::this_thread::sleep_for(pause);
      const Platform::FileStamp now = Platform::stampFile(path_);
      if (now != last_) {
        // The new baseline makes one change count once; several changes within one pause are
        // reported together.
        last_ = now;
        return Wait::kChanged;
      }
    }
  }

  std::string mechanism() const override {
    return "polling every " + std::to_string(kPollMilliseconds) + " ms";
  }

 private:
  // Must stay declared before last_, whose initializer stamps path_.
  std::string path_;
  Platform::FileStamp last_;
};

}  // namespace

FileWatcher::~FileWatcher() = default;

std::unique_ptr<FileWatcher> FileWatcher::createPolling(const std::string& path) {
  return std::unique_ptr<FileWatcher>(new PollingWatcher(path));
}

std::unique_ptr<FileWatcher> FileWatcher::create(const std::string& path, bool forcePolling,
                                                 std::string& reason) {
  reason.clear();
  if (forcePolling) {
    reason = "polling was asked for";
    return createPolling(path);
  }
  // Saves go where a symbolic link that the store follows points; the link itself may be
  // replaced as well. Both places are watched.
  std::vector<WatchedPlace> places(1);
  SplitPath(path, places[0].folder, places[0].name);
  const Store::SavePlan plan = Store::PlanSave(path);
  if (plan.link && plan.located) {
    places.emplace_back();
    SplitPath(plan.target, places[1].folder, places[1].name);
  }
  // One remote folder is enough to choose polling for the whole watcher, since a change in either
  // place counts.
  for (const WatchedPlace& place : places) {
    const std::string remote = RemoteFileSystem(place.folder);
    if (!remote.empty()) {
      reason = "the folder " + place.folder + " is on " + remote +
               ", whose changes made elsewhere raise no notification";
      return createPolling(path);
    }
  }
  std::unique_ptr<FileWatcher> watcher = CreateNotifying(places, reason);
  // On null, CreateNotifying has already put the cause in reason, which goes to the caller along
  // with the polling watcher.
  return watcher != nullptr ? std::move(watcher) : createPolling(path);
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t cut = path.find_last_of(kSeparators);
  if (cut == std::string::npos) {
    folder = ".";
    name = path;
    return;
  }
  // The separator stays with the folder, so "/runtime.xml" gives "/" and not an empty folder; on
  // Windows "C:name" gives "C:" and "name".
  folder = path.substr(0, cut + 1);
  name = path.substr(cut + 1);
}

}  // namespace Tool
