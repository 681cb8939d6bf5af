// Host code run in a child process, as another local user where a test needs one, and
// stopped when it hangs, so that a hang fails its test instead of holding up the suite.
// POSIX only: the tests run as root, which can become any user.
#pragma once

#ifndef _WIN32

#include <sys/types.h>

#include <functional>
#include <optional>
#include <ostream>

namespace TestSupport {

// The users that tests act as: an unprivileged host, and another local user sharing its
// folder. Root can take on any id, whether an account has it or not.
struct LocalUser {
  uid_t uid;
  gid_t gid;
};
constexpr LocalUser kHostUser{1500, 1500};
constexpr LocalUser kOtherUser{65534, 65534};  // "nobody"

enum class ChildResult {
  kSucceeded,    // the action returned true
  kFailed,       // the action returned false
  kHung,         // still running after kChildTimeLimitSeconds, then killed
  kCrashed,      // ended by a signal or an unexpected exit
  kSetupFailed,  // no child, or it could not become the user
};
std::ostream& operator<<(std::ostream& out, ChildResult result);

// Far above anything a sound call takes (an open gives up waiting for another process's save
// within seconds): only a call that blocks for good reaches it.
constexpr unsigned kChildTimeLimitSeconds = 15;

// Runs `action` in a forked child, as `user` when given, and reports how it ended. What the
// action changes in memory (the open document included) is lost with the child.
ChildResult RunInChild(const std::function<bool()>& action,
                       std::optional<LocalUser> user = std::nullopt);

}  // namespace TestSupport

#endif
