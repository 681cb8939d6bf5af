// Following a runtime file's settings as they change: each new version of the file is read
// and compared with the last one read, and every difference is printed as one JSON line.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "store/protocol/runtime_file_protocol.h"
#include "tools/settings_json.h"

namespace Tool {

// One version of the runtime file: its settings as `show --json` gives them (null while the
// file is missing), or why it could not be read.
struct SettingsVersion {
  Store::ReadFailure failure = Store::ReadFailure::kMissing;
  std::string state;  // the store's words for the failure (Store::DescribeReadFailure)
  Json settings;      // set when failure is kNone
};

struct WatchOptions {
  bool once = false;           // end after the first change printed
  double timeoutSeconds = -1;  // end after this long (decimal seconds); negative: never
  bool forcePolling = false;   // poll even where the system would notify
};

// Exit codes of RunWatch, those of every command of the tool.
struct WatchExit {
  static constexpr int kChanged = 0;     // a change was printed
  static constexpr int kUnchanged = 1;   // the time ran out and nothing changed
  static constexpr int kUnreadable = 4;  // the time ran out; only unreadable versions came
};

// Watches the file at `path` until the options end it, reading each version with `read`.
// Prints to `out`, flushed per line, one of
//   {"time": "2026-01-31T12:00:00.123Z", "changes": [ ...DiffSettings... ]}
//   {"time": "...", "error": "PATH: not parseable"}
// where an error line is printed once when a version cannot be read, and the next readable
// version is compared with the last readable one. A file that goes missing changes every
// setting to null. Tells on `diagnostics` how it watches, and when it falls back to polling;
// the line "...: watching PATH ..." is printed once watching has begun, so that a change
// made after it is seen. Returns one of WatchExit.
int RunWatch(const std::string& path, const WatchOptions& options,
             const std::function<SettingsVersion(const std::string&)>& read, std::ostream& out,
             std::ostream& diagnostics);

// The current time as ISO 8601 UTC with milliseconds: "2026-01-31T12:00:00.123Z".
std::string UtcTimestamp();

}  // namespace Tool
