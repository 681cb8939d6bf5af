// The file system seam on Windows: UTF-8 paths become UTF-16 names for the wide API.
#define _CRT_RAND_S  // rand_s, the C runtime's cryptographic generator
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <chrono>

#include "platform/file_system.h"
#include "platform/unicode.h"

namespace Platform {

namespace {

// Virus scanners and indexers open a freshly written file for a moment; a replace that
// meets them is tried again a few times, briefly, before the caller falls back.
constexpr int kReplaceAttempts = 5;
constexpr DWORD kReplaceRetryDelayMs = 30;
// WriteFile takes a 32-bit count; larger buffers go in pieces of this size.
constexpr std::size_t kMaxWriteChunk = 1u << 30;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

FileHandle fileHandleOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

std::string utf16ToUtf8(const wchar_t* text) {
  const int bytes =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], bytes, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(bytes) - 1);
  return result;
}

// ReplaceFileW rejects bare relative names, so both sides of a replace are made absolute.
std::wstring absolutePath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring result(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, &result[0], nullptr);
  if (length == 0 || length >= size) return std::wstring();
  result.resize(length);
  return result;
}

bool isTransientReplaceError(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
      return true;
    default:
      return false;
  }
}

// A file that another handle holds open without delete sharing cannot be replaced. Some
// ReplaceFileW implementations leave a stray temporary file in the folder when they meet one,
// so such a target is reported as a sharing violation without calling it.
bool openableForReplacing(const std::wstring& target) {
  const HANDLE probe =
      CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  CloseHandle(probe);
  return true;
}

enum class Try { done, worthRepeating, failed };

Try outcomeOf(BOOL done) {
  if (done) return Try::done;
  return isTransientReplaceError(GetLastError()) ? Try::worthRepeating : Try::failed;
}

// One try at putting `source` in the place of `target`. ReplaceFileW keeps the replaced
// file's security and attributes but needs a target; a missing target (or one that a failed
// try moved away) gets the file moved in.
Try replaceOnce(const std::wstring& source, const std::wstring& target) {
  if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return outcomeOf(MoveFileExW(source.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  }
  if (!openableForReplacing(target)) return outcomeOf(FALSE);
  const BOOL done = ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  // A target that vanished between the look and the replace is moved in by the next try.
  if (!done && GetLastError() == ERROR_FILE_NOT_FOUND) return Try::worthRepeating;
  return outcomeOf(done);
}

DWORD attributesOf(const std::string& path) {
  const std::wstring name = utf8ToUtf16(path);
  return name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
}

}  // namespace

int FileSystem::openForReading(const std::string& path) {
  const std::wstring name = utf8ToUtf16(path);
  if (name.empty()) return -1;
  // Full sharing lets other processes write the file and replace it while it is read.
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

FileHandle FileSystem::createNew(const std::string& path) {
  const std::wstring name = utf8ToUtf16(path);
  if (name.empty()) return kInvalidFile;
  return fileHandleOf(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle FileSystem::openTruncated(const std::string& path) {
  if (path.empty()) return kInvalidFile;
  const std::wstring name = utf8ToUtf16(path);
  // A name that is not UTF-8 is taken in the ANSI code page: the only narrow operation.
  const DWORD attributes =
      name.empty() ? GetFileAttributesA(path.c_str()) : GetFileAttributesW(name.c_str());
  // Windows refuses to write a read-only file to every user; Wine lets root through.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return kInvalidFile;
  }
  // OPEN_ALWAYS and truncating keeps a hidden or system file's attributes, which
  // CREATE_ALWAYS would refuse.
  const HANDLE handle = name.empty() ? CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                                     : CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kInvalidFile;
  if (!SetEndOfFile(handle)) {
    CloseHandle(handle);
    return kInvalidFile;
  }
  return fileHandleOf(handle);
}

bool FileSystem::write(FileHandle file, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size < kMaxWriteChunk ? size : kMaxWriteChunk);
    DWORD written = 0;
    if (!WriteFile(handleOf(file), data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

bool FileSystem::flush(FileHandle file) {
  return FlushFileBuffers(handleOf(file)) != 0;
}

bool FileSystem::close(FileHandle file) {
  return CloseHandle(handleOf(file)) != 0;
}

bool FileSystem::replace(const std::string& from, const std::string& to) {
  const std::wstring source = absolutePath(utf8ToUtf16(from));
  const std::wstring target = absolutePath(utf8ToUtf16(to));
  if (source.empty() || target.empty()) return false;
  for (int attempt = 1;; ++attempt) {
    const Try outcome = replaceOnce(source, target);
    if (outcome == Try::done) return true;
    if (outcome == Try::failed || attempt == kReplaceAttempts) break;
    Sleep(kReplaceRetryDelayMs);
  }
  // A failed ReplaceFileW may have moved the old file away already: the new one then goes in
  // its place rather than being dropped.
  return GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
         MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool FileSystem::placeNew(const std::string& from, const std::string& to) {
  const std::wstring source = utf8ToUtf16(from);
  const std::wstring target = utf8ToUtf16(to);
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
  return !source.empty() && !target.empty() &&
         MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool FileSystem::syncFolder(const std::string&) {
  // Windows makes a replace's folder entry durable itself (MOVEFILE_WRITE_THROUGH, NTFS log).
  return true;
}

bool FileSystem::remove(const std::string& path) {
  const std::wstring name = utf8ToUtf16(path);
  return !name.empty() && DeleteFileW(name.c_str()) != 0;
}

std::vector<std::string> FileSystem::listFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::wstring pattern = utf8ToUtf16(folder);
  if (pattern.empty()) return names;
  const wchar_t last = pattern.back();
  pattern += (last == L'\\' || last == L'/' || last == L':') ? L"*" : L"\\*";
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = utf16ToUtf8(entry.cFileName);
    // Names that are not valid UTF-16 have no UTF-8 path and are left out.
    if (!name.empty() && name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

bool FileSystem::exists(const std::string& path) {
  return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool FileSystem::isWritable(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

bool FileSystem::copyPermissions(const std::string&, FileHandle) {
  // ReplaceFileW carries the replaced file's security descriptor over to the new file.
  return true;
}

void FileSystem::applyDefaultPermissions(FileHandle) {
  // A new file takes the permissions its folder passes on.
}

bool FileSystem::replaceCanLeaveNoFile() {
  // ReplaceFileW may move the old file away before it moves the new one in.
  return true;
}

std::string FileSystem::resolveLinks(const std::string& path) {
  const std::wstring name = utf8ToUtf16(path);
  if (name.empty()) return path;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  const HANDLE handle = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;  // a dangling link names itself
  std::wstring finalPath(MAX_PATH, L'\0');
  DWORD length =
      GetFinalPathNameByHandleW(handle, &finalPath[0], static_cast<DWORD>(finalPath.size()), 0);
  if (length >= finalPath.size()) {
    finalPath.assign(length, L'\0');
    length =
        GetFinalPathNameByHandleW(handle, &finalPath[0], static_cast<DWORD>(finalPath.size()), 0);
  }
  CloseHandle(handle);
  if (length == 0 || length >= finalPath.size()) return path;
  finalPath.resize(length);
  // The \\?\ prefix of the final path is dropped where the path does not need it; a share's
  // \\?\UNC\server\share becomes \\server\share again.
  const std::wstring longPrefix = L"\\\\?\\";
  const std::wstring uncPrefix = L"\\\\?\\UNC\\";
  if (length < MAX_PATH) {
    if (finalPath.compare(0, uncPrefix.size(), uncPrefix) == 0) {
      finalPath.replace(0, uncPrefix.size(), L"\\\\");
    } else if (finalPath.compare(0, longPrefix.size(), longPrefix) == 0) {
      finalPath.erase(0, longPrefix.size());
    }
  }
  const std::string resolved = utf16ToUtf8(finalPath.c_str());
  return resolved.empty() ? path : resolved;
}

std::uint32_t FileSystem::processId() {
  return GetCurrentProcessId();
}

bool FileSystem::processAlive(std::uint32_t id) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  // A process that exists but may not be queried is alive all the same.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD exitCode = 0;
  const bool alive = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
  CloseHandle(process);
  return alive;
}

std::uint64_t FileSystem::randomBits() {
  unsigned int high = 0;
  unsigned int low = 0;
  if (rand_s(&high) == 0 && rand_s(&low) == 0) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
  }
  // No random source at all: still distinct per call and process, and createNew never
  // opens a file that already exists, so a guessed name cannot be abused.
  static std::uint64_t counter = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<std::uint64_t>(now) ^ (++counter << 48) ^ processId();
}

}  // namespace Platform
