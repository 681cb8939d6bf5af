/*
 * Forks a child, gives it another user's ids when asked, runs the action there and turns the way
 * the child ended into a ChildResult. The action's verdict comes back as an exit code, so the
 * child's _exit calls and the switch at the end must agree on the codes. The child carries its own
 * time limit, an alarm, which is why the parent can wait for it without one.
 */
#include "run_as_user.h"

#ifndef _WIN32

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace TestSupport {
namespace {

// Exit codes of the child.
constexpr int kChildSucceeded = 0;
constexpr int kChildFailed = 1;
constexpr int kChildSetupFailed = 3;

}  // namespace

std::ostream& operator<<(std::ostream& out, ChildResult result) {
  switch (result) {
    case ChildResult::kSucceeded:
      return out << "succeeded";
    case ChildResult::kFailed:
      return out << "failed";
    case ChildResult::kHung:
      return out << "hung (killed after " << kChildTimeLimitSeconds << " s)";
    case ChildResult::kCrashed:
      return out << "crashed";
    case ChildResult::kSetupFailed:
      return out << "setup failed";
  }
  return out;
}

ChildResult RunInChild(const std::function<bool()>& action, std::optional<LocalUser> user) {
  const pid_t child = fork();
  if (child < 0) return ChildResult::kSetupFailed;
  if (child == 0) {
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups or its gid.
    if (user && (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0)) {
      _exit(kChildSetupFailed);
    }
    // The default action of SIGALRM ends the child, even inside a blocking system call.
    signal(SIGALRM, SIG_DFL);
    alarm(kChildTimeLimitSeconds);
    // _exit skips the exit handlers and buffered output copied from the parent by the fork, which
    // would otherwise run or print twice.
    _exit(action() ? kChildSucceeded : kChildFailed);
  }

  int status = 0;
  pid_t waited = -1;
  // A signal caught by the parent can interrupt the wait, which then has to start again, or the
  // child would stay unreaped.
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) return ChildResult::kSetupFailed;
  if (WIFSIGNALED(status)) {
    return WTERMSIG(status) == SIGALRM ? ChildResult::kHung : ChildResult::kCrashed;
  }
  if (!WIFEXITED(status)) return ChildResult::kCrashed;
  switch (WEXITSTATUS(status)) {
    case kChildSucceeded:
      return ChildResult::kSucceeded;
    case kChildFailed:
      return ChildResult::kFailed;
    case kChildSetupFailed:
      return ChildResult::kSetupFailed;
    // A code that is none of the three, such as 2, means that the action ended the process itself.
    default:
      return ChildResult::kCrashed;
  }
}

}  // namespace TestSupport

#endif
