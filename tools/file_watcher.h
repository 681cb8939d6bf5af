// Watching one file for changes made by any process: saves that rename a new file over it,
// writes in place, its deletion and its (re)appearance. The file's folder is watched, not the
// file, because a save replaces the file the watch would be tied to; events for other names
// in the folder are ignored. The events of one save (temporary created, written, renamed
// over) arrive as one notification.
//
// Two ways of watching: the system's notification (inotify on Linux, ReadDirectoryChangesW
// on Windows), and polling the file's size, time and identity at a fixed interval where
// notification is not delivered (network shares, where another machine's changes raise no
// event) or cannot be set up. One thread uses a watcher at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tool {

class FileWatcher {
 public:
  // How long a notification waits for the folder to fall quiet before it is reported, so
  // that the steps of one save make one notification.
  static constexpr int kSettleMilliseconds = 50;
  // How long a notification may be held back by a folder that never falls quiet: a file
  // rewritten without pause is still reported this often.
  static constexpr int kMaxSettleMilliseconds = 1000;
  // How often polling looks at the file: changes show within this, at the cost of one
  // metadata query per interval.
  static constexpr int kPollMilliseconds = 250;

  enum class Wait { kChanged, kTimedOut, kFailed };

  virtual ~FileWatcher();

  // Blocks until the file may have changed since the last call (or since creation), or until
  // `timeoutMilliseconds` passed (negative: no limit). A notification may come without any
  // change to the file's content (another file of the same name was touched, or the same
  // bytes were saved again); kFailed means watching can go on only by polling.
  virtual Wait wait(int timeoutMilliseconds) = 0;
  // How this watcher learns of changes, for a message: "inotify", "polling every 250 ms".
  virtual std::string mechanism() const = 0;

  // A watcher for the file at `path` (UTF-8; it need not exist, its folder should): the
  // system's notification where the folder's file system delivers it, polling otherwise or
  // when `forcePolling`. `reason` receives why polling was chosen, empty when it was not.
  static std::unique_ptr<FileWatcher> create(const std::string& path, bool forcePolling,
                                             std::string& reason);
  // A watcher that polls the file at `path` every kPollMilliseconds.
  static std::unique_ptr<FileWatcher> createPolling(const std::string& path);

 protected:
  FileWatcher() = default;
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;
};

// A folder to watch and the name in it whose changes count.
struct WatchedPlace {
  std::string folder;
  std::string name;
};

// The platform's parts of FileWatcher::create (file_watcher_linux.cpp, file_watcher_win32.cpp),
// which chooses the mechanism once for both:
// How the remote file system holding `folder` is named in a message ("an NFS file system", "a
// network drive"); empty for a local one, whose changes the system reports.
std::string RemoteFileSystem(const std::string& folder);
// The system's notification for the names of `places`; null, with why in `reason`, where it
// cannot be set up.
std::unique_ptr<FileWatcher> CreateNotifying(const std::vector<WatchedPlace>& places,
                                             std::string& reason);

// Splits `path` into its folder ("." for none) and its own name, per platform separators.
void SplitPath(const std::string& path, std::string& folder, std::string& name);

}  // namespace Tool
