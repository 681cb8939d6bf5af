#include "write_denial.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace StoreTest {

#ifdef _WIN32

DenialResult RunWithWriteDenied(const TestFolder& folder, const std::string& name,
                                const std::function<bool()>& action) {
  const std::wstring path = fromUtf8(folder.file(name)).wstring();
  const HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (holder == INVALID_HANDLE_VALUE) return DenialResult::kSetupFailed;

  DenialResult result = DenialResult::kNotDenied;
  const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writer != INVALID_HANDLE_VALUE) {
    CloseHandle(writer);
  } else {
    result = action() ? DenialResult::kActionSucceeded : DenialResult::kActionFailed;
  }
  CloseHandle(holder);
  return result;
}

#else

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Exit codes of the child.
constexpr int kChildSucceeded = 0;
constexpr int kChildFailed = 1;
constexpr int kChildNotDenied = 2;
constexpr int kChildSetupFailed = 3;

}  // namespace

DenialResult RunWithWriteDenied(const TestFolder& folder, const std::string& name,
                                const std::function<bool()>& action) {
  const std::string path = folder.file(name);
  // Root ignores modes, so its child becomes "nobody"; the folder then belongs to that user,
  // so that new files could be made in it: only the file's own mode stands in the way.
  const bool root = geteuid() == 0;
  if (root && (chown(folder.path().c_str(), kNobody, kNogroup) != 0 ||
               chown(path.c_str(), kNobody, kNogroup) != 0)) {
    return DenialResult::kSetupFailed;
  }
  if (chmod(path.c_str(), 0444) != 0) return DenialResult::kSetupFailed;

  const pid_t child = fork();
  if (child < 0) return DenialResult::kSetupFailed;
  if (child == 0) {
    if (root && (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0)) {
      _exit(kChildSetupFailed);
    }
    const int probe = open(path.c_str(), O_WRONLY);
    if (probe >= 0) _exit(kChildNotDenied);
    _exit(action() ? kChildSucceeded : kChildFailed);
  }

  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return DenialResult::kSetupFailed;
  switch (WEXITSTATUS(status)) {
    case kChildSucceeded:
      return DenialResult::kActionSucceeded;
    case kChildFailed:
      return DenialResult::kActionFailed;
    case kChildNotDenied:
      return DenialResult::kNotDenied;
    default:
      return DenialResult::kSetupFailed;
  }
}

#endif

}  // namespace StoreTest
