// The diagnostics primitives on Windows.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/file_security_win32.h"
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
    if (setting == "stderr") {
      const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
      if (standardError == nullptr || standardError == INVALID_HANDLE_VALUE) return kInvalidFile;
      return reinterpret_cast<FileHandle>(standardError);
    }
    const std::wstring name = utf8ToUtf16(setting);
    if (name.empty()) return kInvalidFile;
    // Appending only; a reparse point at the name (a link, a junction) is opened itself,
    // never followed, and refused below. A new log gets an access list for this user alone.
    const HANDLE file =
        CreateFileW(name.c_str(), FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, ownerOnlyAttributes(),
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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

void writeLog(FileHandle log, const std::string& line) {
  if (log == kInvalidFile || line.empty()) return;
  DWORD written = 0;
  WriteFile(handleOf(log), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void closeLog(FileHandle log) {
  if (log == kInvalidFile || handleOf(log) == GetStdHandle(STD_ERROR_HANDLE)) return;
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
