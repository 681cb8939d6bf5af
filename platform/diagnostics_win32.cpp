// The diagnostics primitives on Windows.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/unicode.h"

namespace Platform {
namespace {

std::string toUtf8(const wchar_t* text, int length) {
  if (length <= 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, &bytes[0], size, nullptr, nullptr);
  return bytes;
}

HANDLE handleOf(FileHandle log) {
  return reinterpret_cast<HANDLE>(log);
}

// How long a write waits for another process's write of the same log to end: far above one
// line's write, short enough that a writer stopped in a debugger costs a host little.
constexpr DWORD kTurnMilliseconds = 50;

// The writers of one log file take turns, by a mutex named after the file's identity:
// appends by FILE_APPEND_DATA are whole on Windows, but under Wine two processes appending
// at once may write at the same offset. A write that does not get its turn in time is
// dropped.
class LogTurn {
 public:
  explicit LogTurn(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(file, &information)) return;
    wchar_t name[80];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\KavixRuntimeLog-%08lX-%08lX%08lX",
                  information.dwVolumeSerialNumber, information.nFileIndexHigh,
                  information.nFileIndexLow);
    mutex_ = CreateMutexW(nullptr, FALSE, name);
    if (mutex_ == nullptr) return;
    const DWORD waited = WaitForSingleObject(mutex_, kTurnMilliseconds);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  ~LogTurn() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }
  LogTurn(const LogTurn&) = delete;
  LogTurn& operator=(const LogTurn&) = delete;

  bool held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

}  // namespace

int lastSystemError() {
  return static_cast<int>(GetLastError());
}

void clearSystemError() {
  SetLastError(0);
}

std::string systemErrorText(int code) {
  if (code == 0) return std::string();
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return std::string();
  std::string line;
  try {
    line = toUtf8(text, static_cast<int>(length));
  } catch (...) {
    line.clear();
  }
  LocalFree(text);
  // The system's texts end with a line break and often a full stop: one line, no stop.
  while (!line.empty() &&
         (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '.')) {
    line.pop_back();
  }
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

std::string environmentValue(const char* name) {
  const std::wstring wideName = utf8ToUtf16(name);
  const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) return std::string();
  std::vector<wchar_t> value(needed);
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
  if (length == 0 || length >= needed) return std::string();
  return toUtf8(value.data(), static_cast<int>(length));
}

FileHandle openLog(const std::string& setting) {
  try {
    if (setting == "stderr") return kStandardErrorLog;
    const std::wstring name = utf8ToUtf16(setting);
    if (name.empty()) return kInvalidFile;
    // Appending only (and reading its size and identity); a reparse point at the name is
    // opened itself, never followed.
    const HANDLE file =
        CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kInvalidFile;
    BY_HANDLE_FILE_INFORMATION information = {};
    const bool regular =
        GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
        (information.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
    if (!regular) {
      CloseHandle(file);
      return kInvalidFile;
    }
    return reinterpret_cast<FileHandle>(file);
  } catch (...) {
    return kInvalidFile;
  }
}

LogWrite writeLog(FileHandle log, const std::string& lines) {
  if (log == kInvalidFile || lines.empty()) return LogWrite::kDropped;
  HANDLE handle = handleOf(log);
  if (log == kStandardErrorLog) {
    // A pipe or console write may wait for its reader for ever, and neither can be made
    // non-blocking without a thread or a change of the host's handle: the standard error
    // stream gets lines only when it is a disk file.
    handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return LogWrite::kDropped;
    if (GetFileType(handle) != FILE_TYPE_DISK) return LogWrite::kDropped;
  }
  const DWORD errorSaved = GetLastError();
  DWORD written = 0;
  BOOL ok = FALSE;
  {
    const LogTurn turn(handle);
    if (turn.held()) {
      ok = WriteFile(handle, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    }
  }
  SetLastError(errorSaved);
  if (written == lines.size() && ok) return LogWrite::kWritten;
  return written == 0 ? LogWrite::kDropped : LogWrite::kCut;
}

std::uint64_t logSize(FileHandle log) {
  if (log == kInvalidFile || log == kStandardErrorLog) return 0;
  FILE_STANDARD_INFO information = {};
  if (!GetFileInformationByHandleEx(handleOf(log), FileStandardInfo, &information,
                                    sizeof information)) {
    return 0;
  }
  return static_cast<std::uint64_t>(information.EndOfFile.QuadPart);
}

bool logIsAt(FileHandle log, const std::string& path) {
  if (log == kInvalidFile || log == kStandardErrorLog) return false;
  // A removed file may keep its name until its last handle closes: it is gone all the same.
  FILE_STANDARD_INFO standard = {};
  if (!GetFileInformationByHandleEx(handleOf(log), FileStandardInfo, &standard, sizeof standard) ||
      standard.DeletePending) {
    return false;
  }
  try {
    const std::wstring name = utf8ToUtf16(path);
    if (name.empty()) return false;
    const HANDLE named = CreateFileW(
        name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION open = {};
    BY_HANDLE_FILE_INFORMATION atName = {};
    const bool same = GetFileInformationByHandle(handleOf(log), &open) &&
                      GetFileInformationByHandle(named, &atName) &&
                      open.dwVolumeSerialNumber == atName.dwVolumeSerialNumber &&
                      open.nFileIndexHigh == atName.nFileIndexHigh &&
                      open.nFileIndexLow == atName.nFileIndexLow;
    CloseHandle(named);
    return same;
  } catch (...) {
    return false;
  }
}

bool rotateLog(FileHandle log, const std::string& path) {
  try {
    if (!logIsAt(log, path)) return false;
    const std::wstring from = utf8ToUtf16(path);
    const std::wstring to = utf8ToUtf16(path + ".1");
    // Every writer's handle shares deletion, so the open file can be renamed.
    return !from.empty() && !to.empty() &&
           MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  } catch (...) {
    return false;
  }
}

void closeLog(FileHandle log) {
  if (log == kInvalidFile || log == kStandardErrorLog) return;
  CloseHandle(handleOf(log));
}

void debugOutput(const std::string& line) {
  try {
    const std::wstring text = utf8ToUtf16(line);
    if (!text.empty()) OutputDebugStringW(text.c_str());
  } catch (...) {
  }
}

std::string utcTime() {
  SYSTEMTIME now = {};
  GetSystemTime(&now);
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  return text;
}

}  // namespace Platform
