// Host processes for the reliability tests: start one with its standard output on a pipe,
// read that output line by line, kill it without warning and reap it. This is the only code
// of these tests that differs between POSIX and Windows (child_process_posix.cpp,
// child_process_win32.cpp). One thread uses a ChildProcess at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Reliability {

class ChildProcess {
 public:
  // The exit code that wait() reports for a child ended by kill().
  static constexpr int kKilledExitCode = 137;

  // Starts the program at `program` (a UTF-8 path) with `arguments`. The child's standard
  // output goes to a pipe that readLine reads; its standard error is this process's.
  // Throws std::runtime_error when the program cannot be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
  // Kills a child that still runs and reaps it.
  ~ChildProcess();

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of the child's output, without its line end. False once the output has
  // ended (the child exited or was killed) and every complete line has been read; an
  // unterminated last line is dropped, since it may be cut off by a kill.
  bool readLine(std::string& line);

  // Ends the child at once, in whatever it is doing: SIGKILL, or TerminateProcess.
  void kill();
  // Waits until the child has ended and returns its exit code (kKilledExitCode after kill).
  int wait();

  // The child's process identifier, as the library puts it into its temporary file names.
  std::uint32_t id() const { return id_; }

 private:
  // Appends what the pipe holds next to buffer_; false at the end of the output.
  bool readMore();
  void closeOutput();

  std::intptr_t process_ = -1;  // pid on POSIX, process HANDLE on Windows
  std::intptr_t output_ = -1;   // read end of the pipe: descriptor or HANDLE
  std::uint32_t id_ = 0;
  bool reaped_ = false;
  int exitCode_ = 0;
  std::string buffer_;
};

// The folder that holds the running test program, with no trailing separator (UTF-8).
std::string ProgramFolder();

// The path of a program built beside the running test program; `name` has no extension.
std::string SiblingProgram(const std::string& name);

}  // namespace Reliability
