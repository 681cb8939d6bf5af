// Watching on Windows: ReadDirectoryChangesW on the folder where saves land (the file's, or
// that of a link's target), entries filtered by the file's name (compared as Windows does,
// ignoring case); remote drives, whose servers need not report changes made by other
// machines, are named for the choice of polling (file_watcher.cpp).
#include <windows.h>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/unicode.h"
#include "tools/file_watcher.h"

namespace Tool {

namespace {

// Room for a burst of entries; a zero-length answer means the system had to drop some.
constexpr DWORD kChangeBufferSize = 64 * 1024;
constexpr DWORD kChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_CREATION |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY;

class DirectoryChangesWatcher : public FileWatcher {
 public:
  DirectoryChangesWatcher(HANDLE folder, HANDLE event, std::wstring name)
      : folder_(folder), event_(event), name_(std::move(name)), buffer_(kChangeBufferSize / 4) {}

  ~DirectoryChangesWatcher() override {
    if (pending_) {
      CancelIo(folder_);
      DWORD ignored = 0;
      GetOverlappedResult(folder_, &overlapped_, &ignored, TRUE);
    }
    CloseHandle(event_);
    CloseHandle(folder_);
  }

  Wait wait(int timeoutMilliseconds) override {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
      DWORD pause = INFINITE;
      if (timeoutMilliseconds >= 0) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (spent >= timeoutMilliseconds) return Wait::kTimedOut;
        pause = static_cast<DWORD>(timeoutMilliseconds - spent);
      }
      const Seen seen = next(pause);
      if (seen == Seen::kFailed) return Wait::kFailed;
      if (seen == Seen::kFile) return settle();
    }
  }

  std::string mechanism() const override { return "ReadDirectoryChangesW"; }

  // Makes the first request: from then on the system records the folder's changes for this
  // handle, also between requests.
  bool start() { return request(); }

 private:
  enum class Seen { kNothing, kFile, kFailed };

  bool request() {
    std::memset(&overlapped_, 0, sizeof overlapped_);
    overlapped_.hEvent = event_;
    pending_ = ReadDirectoryChangesW(folder_, buffer_.data(),
                                     static_cast<DWORD>(buffer_.size() * sizeof(DWORD)), FALSE,
                                     kChangeFilter, nullptr, &overlapped_, nullptr) != 0;
    return pending_;
  }

  // Waits up to `milliseconds` for the next answer; kNothing when none came or it named
  // other files only.
  Seen next(DWORD milliseconds) {
    if (!pending_ && !request()) return Seen::kFailed;
    if (WaitForSingleObject(event_, milliseconds) != WAIT_OBJECT_0) return Seen::kNothing;
    DWORD length = 0;
    pending_ = false;
    if (!GetOverlappedResult(folder_, &overlapped_, &length, FALSE)) return Seen::kFailed;
    if (length == 0) return Seen::kFile;  // entries were dropped; ours may be among them
    return concerns(length) ? Seen::kFile : Seen::kNothing;
  }

  bool concerns(DWORD length) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
    for (DWORD at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(bytes + at);
      const int count = static_cast<int>(entry->FileNameLength / sizeof(WCHAR));
      if (CompareStringOrdinal(entry->FileName, count, name_.c_str(),
                               static_cast<int>(name_.size()), TRUE) == CSTR_EQUAL) {
        return true;
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
    return false;
  }

  // Waits for the folder to fall quiet, so that one save makes one notification.
  Wait settle() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(kMaxSettleMilliseconds)) {
      if (!pending_ && !request()) return Wait::kFailed;
      if (WaitForSingleObject(event_, kSettleMilliseconds) != WAIT_OBJECT_0) break;
      DWORD length = 0;
      pending_ = false;
      if (!GetOverlappedResult(folder_, &overlapped_, &length, FALSE)) return Wait::kFailed;
    }
    return Wait::kChanged;
  }

  HANDLE folder_;
  HANDLE event_;
  std::wstring name_;
  std::vector<DWORD> buffer_;  // DWORD-aligned, as the entries must be
  OVERLAPPED overlapped_{};
  bool pending_ = false;
};

// Whether `folder` lies on a network drive or share.
bool IsRemote(const std::wstring& folder) {
  std::vector<wchar_t> full(MAX_PATH * 4);
  if (GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr) ==
      0) {
    return false;
  }
  std::vector<wchar_t> volume(full.size());
  if (!GetVolumePathNameW(full.data(), volume.data(), static_cast<DWORD>(volume.size()))) {
    return false;
  }
  return GetDriveTypeW(volume.data()) == DRIVE_REMOTE;
}

}  // namespace

std::string RemoteFileSystem(const std::string& folder) {
  const std::wstring wide = Platform::utf8ToUtf16(folder);
  return !wide.empty() && IsRemote(wide) ? "a network drive" : std::string();
}

std::unique_ptr<FileWatcher> CreateNotifying(const std::vector<WatchedPlace>& places,
                                             std::string& reason) {
  // One folder is watched: where saves land, the end of a link that is followed (the last
  // place), so that saves through a link are seen as on Linux.
  const WatchedPlace& place = places.back();
  const std::string& folder = place.folder;
  const std::wstring wideFolder = Platform::utf8ToUtf16(folder);
  const std::wstring wideName = Platform::utf8ToUtf16(place.name);
  if (wideFolder.empty() || wideName.empty()) {
    reason = "the path is not valid UTF-8";
    return nullptr;
  }
  const HANDLE handle =
      CreateFileW(wideFolder.c_str(), FILE_LIST_DIRECTORY,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = "the folder " + folder + " cannot be watched (error " +
             std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    CloseHandle(handle);
    reason = "no event could be made (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  std::unique_ptr<DirectoryChangesWatcher> watcher(
      new DirectoryChangesWatcher(handle, event, wideName));
  if (!watcher->start()) {
    reason = "the folder " + folder + " cannot be watched (error " +
             std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  return std::unique_ptr<FileWatcher>(watcher.release());
}

}  // namespace Tool
