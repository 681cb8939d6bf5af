// ChildProcess on Windows: CreateProcessW with the standard output on an anonymous pipe,
// TerminateProcess, WaitForSingleObject.
#include <windows.h>

#include <stdexcept>

#include "child_process.h"

namespace Reliability {

namespace {

// How often a start that failed with ERROR_INTERNAL_ERROR is tried, and how far apart.
constexpr int kStartAttempts = 5;
constexpr DWORD kStartRetryDelayMs = 100;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": error " + std::to_string(GetLastError()));
}

HANDLE handleOf(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

std::wstring wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], units);
  return result;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], bytes,
                      nullptr, nullptr);
  return result;
}

// One argument quoted so that the C runtime's command line parser gives it back unchanged:
// backslashes count only before a quote, where they are doubled.
void appendQuoted(std::wstring& commandLine, const std::wstring& argument) {
  commandLine += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    commandLine.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    commandLine += c;
    backslashes = 0;
  }
  commandLine.append(backslashes * 2, L'\\');
  commandLine += L'"';
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) fail("CreatePipe");
  // Only the write end is inherited, and only by this child: it is closed here right after
  // the start, before the next child is started, so each pipe ends with its own child.
  if (!SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    fail("SetHandleInformation");
  }

  const std::wstring application = wide(program);
  std::wstring commandLine;
  appendQuoted(commandLine, application);
  for (const std::string& argument : arguments) {
    commandLine += L' ';
    appendQuoted(commandLine, wide(argument));
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  // Wine now and then fails a start with ERROR_INTERNAL_ERROR while it tears down a killed
  // process; the same start succeeds a moment later, so it is tried a few times.
  BOOL ok = FALSE;
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    ok = CreateProcessW(application.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &started);
    error = GetLastError();
    if (ok || error != ERROR_INTERNAL_ERROR) break;
    Sleep(kStartRetryDelayMs);
  }
  CloseHandle(writeEnd);
  if (!ok) {
    CloseHandle(readEnd);
    SetLastError(error);
    fail("cannot start " + program);
  }
  CloseHandle(started.hThread);
  process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
  output_ = reinterpret_cast<std::intptr_t>(readEnd);
  id_ = started.dwProcessId;
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    kill();
    wait();
  }
  closeOutput();
  CloseHandle(handleOf(process_));
}

bool ChildProcess::readMore() {
  if (output_ == -1) return false;
  char chunk[4096];
  DWORD got = 0;
  if (ReadFile(handleOf(output_), chunk, sizeof chunk, &got, nullptr) && got > 0) {
    buffer_.append(chunk, got);
    return true;
  }
  // ERROR_BROKEN_PIPE: every holder of the write end has gone.
  closeOutput();
  return false;
}

void ChildProcess::closeOutput() {
  if (output_ != -1) CloseHandle(handleOf(output_));
  output_ = -1;
}

void ChildProcess::kill() {
  if (!reaped_) TerminateProcess(handleOf(process_), kKilledExitCode);
}

int ChildProcess::wait() {
  if (reaped_) return exitCode_;
  DWORD code = 0;
  if (WaitForSingleObject(handleOf(process_), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(handleOf(process_), &code)) {
    code = static_cast<DWORD>(-1);
  }
  reaped_ = true;
  exitCode_ = static_cast<int>(code);
  return exitCode_;
}

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) fail("GetModuleFileNameW");
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return narrow(path.substr(0, path.find_last_of(L"\\/")));
}

}  // namespace Reliability
