#include "write_denial.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "run_as_user.h"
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

using TestSupport::ChildResult;
using TestSupport::kOtherUser;
using TestSupport::LocalUser;
using TestSupport::RunInChild;

DenialResult RunWithWriteDenied(const TestFolder& folder, const std::string& name,
                                const std::function<bool()>& action) {
  const std::string path = folder.file(name);
  // Root ignores modes, so its child becomes another user; the folder then belongs to that
  // user, so that new files could be made in it: only the file's own mode stands in the way.
  std::optional<LocalUser> user;
  if (geteuid() == 0) {
    user = kOtherUser;
    if (chown(folder.path().c_str(), user->uid, user->gid) != 0 ||
        chown(path.c_str(), user->uid, user->gid) != 0) {
      return DenialResult::kSetupFailed;
    }
  }
  if (chmod(path.c_str(), 0444) != 0) return DenialResult::kSetupFailed;

  const ChildResult denied = RunInChild(
      [&] {
        const int probe = open(path.c_str(), O_WRONLY);
        if (probe >= 0) close(probe);
        return probe < 0;
      },
      user);
  if (denied == ChildResult::kFailed) return DenialResult::kNotDenied;
  if (denied != ChildResult::kSucceeded) return DenialResult::kSetupFailed;
  switch (RunInChild(action, user)) {
    case ChildResult::kSucceeded:
      return DenialResult::kActionSucceeded;
    case ChildResult::kFailed:
      return DenialResult::kActionFailed;
    default:
      return DenialResult::kSetupFailed;
  }
}

#endif

}  // namespace StoreTest
