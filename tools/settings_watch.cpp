// The watch loop: wait for a notification, read the file, compare, print.
#include "tools/settings_watch.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <ostream>
#include <utility>

#include "tools/file_watcher.h"
#include "tools/settings_diff.h"

namespace Tool {

namespace {

using Clock = std::chrono::steady_clock;

void PrintLine(std::ostream& out, const Json& line) {
  // A path given in bytes that are not UTF-8 shows with replacement characters.
  out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  out.flush();
}

// Milliseconds left before `deadline`, at least 0; -1 without one.
int MillisecondsLeft(bool limited, Clock::time_point deadline) {
  if (!limited) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

std::string UtcTimestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &seconds);
#else
  gmtime_r(&seconds, &parts);
#endif
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis));
  return std::string(text, length) + fraction;
}

int RunWatch(const std::string& path, const WatchOptions& options,
             const std::function<SettingsVersion(const std::string&)>& read, std::ostream& out,
             std::ostream& diagnostics) {
  std::string reason;
  std::unique_ptr<FileWatcher> watcher = FileWatcher::create(path, options.forcePolling, reason);
  if (!reason.empty()) {
    diagnostics << "kavix_runtime_tool: " << watcher->mechanism() << ": " << reason << '\n';
  }

  // Read after the watch is set up: a change made from here on raises a notification.
  SettingsVersion first = read(path);
  Json last = first.failure == Store::ReadFailure::kNone ? first.settings : Json();
  Store::ReadFailure lastFailure =
      first.failure == Store::ReadFailure::kMissing ? Store::ReadFailure::kNone : first.failure;
  diagnostics << "kavix_runtime_tool: watching " << path << " (" << watcher->mechanism()
              << (first.failure == Store::ReadFailure::kNone ? "" : ", now " + first.state) << ")"
              << std::endl;

  const bool limited = options.timeoutSeconds >= 0;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(limited ? options.timeoutSeconds : 0));
  bool changed = false;     // a change line was printed
  bool unreadable = false;  // an error line was printed
  for (;;) {
    const FileWatcher::Wait waited = watcher->wait(MillisecondsLeft(limited, deadline));
    if (waited == FileWatcher::Wait::kTimedOut) {
      if (changed) return WatchExit::kChanged;
      return unreadable ? WatchExit::kUnreadable : WatchExit::kUnchanged;
    }
    if (waited == FileWatcher::Wait::kFailed) {
      watcher = FileWatcher::createPolling(path);
      diagnostics << "kavix_runtime_tool: the notification for " << path
                  << " stopped (its folder was removed or moved); " << watcher->mechanism()
                  << " from now on" << std::endl;
    }

    const SettingsVersion version = read(path);
    if (version.failure != Store::ReadFailure::kNone &&
        version.failure != Store::ReadFailure::kMissing) {
      if (version.failure == lastFailure) continue;  // told already
      lastFailure = version.failure;
      PrintLine(out, Json{{"time", UtcTimestamp()}, {"error", path + ": " + version.state}});
      unreadable = true;
      continue;
    }
    lastFailure = Store::ReadFailure::kNone;
    Json now = version.failure == Store::ReadFailure::kNone ? version.settings : Json();
    Json changes = DiffSettings(last, now);
    last = std::move(now);
    if (changes.empty()) continue;
    PrintLine(out, Json{{"time", UtcTimestamp()}, {"changes", std::move(changes)}});
    changed = true;
    if (options.once) return WatchExit::kChanged;
  }
}

}  // namespace Tool
