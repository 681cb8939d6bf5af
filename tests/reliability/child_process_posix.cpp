// ChildProcess on POSIX: posix_spawn with the standard output on a pipe, SIGKILL, waitpid.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "child_process.h"

// Spawns a child whose standard output feeds a pipe; the pid, the read end and the reaped flag are
// the state its methods share. readLine draws on readMore until the output ends, which closes the
// descriptor. kill only sends the signal, while wait collects the status once and caches the exit
// code. The destructor does both for a child not yet reaped.
extern char** environ;

namespace Reliability {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  // Close-on-exec: no other child inherits this pipe, so its end is seen when this one ends.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) fail("pipe", errno);

  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer to the strings in words, which must stay unchanged until posix_spawn
  // returns.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the child's standard output only.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno, so the cleanup calls below
  // cannot overwrite it.
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (error != 0) {
    ::close(pipeEnds[0]);
    fail("cannot start " + program, error);
  }
  process_ = pid;
  output_ = pipeEnds[0];
  id_ = static_cast<std::uint32_t>(pid);
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    kill();
    wait();
  }
  closeOutput();
}

bool ChildProcess::readMore() {
  if (output_ < 0) return false;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(output_), chunk, sizeof chunk);
    if (got > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
    // A signal interrupted the read before any data came; end of file and other errors end the
    // output.
    if (got < 0 && errno == EINTR) continue;
    closeOutput();
    return false;
  }
}

void ChildProcess::closeOutput() {
  if (output_ >= 0) ::close(static_cast<int>(output_));
  output_ = -1;
}

void ChildProcess::kill() {
  // Once reaped, the pid may belong to another process.
  if (!reaped_) ::kill(static_cast<pid_t>(process_), SIGKILL);
}

int ChildProcess::wait() {
  if (reaped_) return exitCode_;
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(static_cast<pid_t>(process_), &status, 0);
  } while (result < 0 && errno == EINTR);
  // Set even when waitpid failed, so that the destructor does not wait again.
  reaped_ = true;
  if (result < 0) {
    exitCode_ = -1;
  } else if (WIFEXITED(status)) {
    exitCode_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    exitCode_ = kKilledExitCode;
  } else {
    // Death by another signal gives 128 plus its number: SIGABRT, 6, gives 134.
    exitCode_ = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  return exitCode_;
}

std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", &path[0], path.size());
  // readlink truncates silently, so a completely filled buffer counts as failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
    throw std::runtime_error("cannot find the test program's folder");
  }
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.find_last_of('/'));
}

}  // namespace Reliability
