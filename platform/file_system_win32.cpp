// The file system seam on Windows: UTF-8 paths become UTF-16 names for the wide API; other
// byte strings are names in the code page of the narrow file functions.
#define _CRT_RAND_S  // rand_s, the C runtime's cryptographic generator
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/file_security_win32.h"
#include "platform/file_stamp_win32.h"
#include "platform/file_system.h"
#include "platform/unicode.h"
#include "platform/windows_paths.h"

namespace Platform {

namespace {

// Virus scanners and indexers open a freshly written file for a moment; a replace that
// meets them is tried again a few times, briefly, before the caller falls back.
constexpr int kReplaceAttempts = 5;
constexpr DWORD kReplaceRetryDelayMs = 30;
// WriteFile takes a 32-bit count; larger buffers go in pieces of this size.
constexpr std::size_t kMaxWriteChunk = 1u << 30;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Not in every SDK's headers: the user's disk quota is spent (winerror.h value 1295).
constexpr DWORD kErrorDiskQuotaExceeded = 1295;
// Where the volume cannot tell, NTFS's limit.
constexpr DWORD kDefaultNameLimit = 255;

HANDLE handleOf(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

FileHandle fileHandleOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

// The code page that the narrow file functions use.
UINT narrowCodePage() {
  return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

bool isUtf8(const std::string& text) {
  return text.empty() || !utf8ToUtf16(text).empty();
}

std::wstring fromCodePage(const std::string& text, UINT codePage) {
  const int units = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
  if (units <= 1) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<std::size_t>(units));
  MultiByteToWideChar(codePage, 0, text.c_str(), -1, buffer.data(), units);
  return std::wstring(buffer.data());
}

std::string toCodePage(const wchar_t* text, UINT codePage, DWORD flags) {
  const int bytes = WideCharToMultiByte(codePage, flags, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, 0, text, -1, &result[0], bytes, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(bytes) - 1);
  return result;
}

// The wide name of a path, as every operation reaches it: UTF-8, or else the narrow code
// page; long absolute paths with the \\?\ prefix, which takes only backslashes.
std::wstring wideName(const std::string& path) {
  return longPathForm(wideForm(path));
}

// A wide name back in the form the caller used for `like`.
std::string narrowName(const wchar_t* name, const std::string& like) {
  return isUtf8(like) ? utf16ToUtf8(name) : toCodePage(name, narrowCodePage(), 0);
}

FileError errorOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return FileError::kMissing;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileError::kExists;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return FileError::kNoPermission;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
      return FileError::kNoSpace;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return FileError::kNameTooLong;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DELETE_PENDING:
      return FileError::kBusy;
    case ERROR_DIRECTORY:
      return FileError::kNotRegularFile;
    case ERROR_FILE_TOO_LARGE:
      return FileError::kFileSizeLimit;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
      return FileError::kIo;
    default:
      return FileError::kOther;
  }
}

// The caller's error for a failed open: a folder at the name reads as access denied.
FileError openErrorOf(DWORD code, const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return FileError::kNotRegularFile;
  }
  return errorOf(code);
}

FileInfo infoOfAttributes(DWORD attributes, std::uint64_t size) {
  FileInfo info;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    info.type = FileType::kFolder;
  } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    info.type = FileType::kOther;
  } else {
    info.type = FileType::kRegular;
  }
  info.size = size;
  info.mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0400 : 0600;
  return info;
}

// `attributes`, where given, gets the file's attributes (0 where the look failed).
FileInfo infoOfHandle(HANDLE handle, DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION data;
  if (attributes != nullptr) *attributes = 0;
  if (!GetFileInformationByHandle(handle, &data)) return FileInfo{};
  if (attributes != nullptr) *attributes = data.dwFileAttributes;
  FileInfo info =
      infoOfAttributes(data.dwFileAttributes,
                       (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  if (GetFileType(handle) != FILE_TYPE_DISK) info.type = FileType::kOther;
  info.stamp = stampOf(data);
  info.stamped = true;
  return info;
}

// Keeps `handle` only for a regular file on disk.
HANDLE keepRegular(HANDLE handle, FileError& error) {
  if (handle == INVALID_HANDLE_VALUE) return handle;
  if (infoOfHandle(handle).type != FileType::kRegular) {
    CloseHandle(handle);
    error = FileError::kNotRegularFile;
    return INVALID_HANDLE_VALUE;
  }
  error = FileError::kNone;
  return handle;
}

// A path made absolute by GetFullPathNameW, for the volume queries of nameLimit.
std::wstring absoluteWide(const std::wstring& path) {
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
      return true;
    default:
      return false;
  }
}

// FILE_RENAME_INFO as both rename classes read it: FileRenameInfoEx reads the first member as
// flags, FileRenameInfo as the ReplaceIfExists byte, which the flag value 1 sets as well.
struct RenameRequest {
  DWORD flags;
  HANDLE rootDirectory;
  DWORD nameBytes;
  WCHAR name[1];
};
// FileRenameInfoEx and its flags (Windows 10 1607), which SDK headers declare only for
// newer target versions; their values are the system's ABI.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// Renames the open file to `target` (absolute), replacing a file there, by `kind`.
BOOL renameTo(HANDLE file, const std::wstring& target, FILE_INFO_BY_HANDLE_CLASS kind,
              DWORD flags) {
  const std::size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<BYTE> buffer(sizeof(RenameRequest) + nameBytes);
  auto* request = reinterpret_cast<RenameRequest*>(buffer.data());
  request->flags = flags;
  request->rootDirectory = nullptr;
  request->nameBytes = static_cast<DWORD>(nameBytes);
  std::copy(target.begin(), target.end(), request->name);
  request->name[target.size()] = L'\0';
  return SetFileInformationByHandle(file, kind, request, static_cast<DWORD>(buffer.size()));
}

// Errors that say the system or the file system has no POSIX rename (Windows before 10
// 1607, FAT, some network file systems; Wine 8 answers ERROR_INVALID_PARAMETER).
bool posixRenameUnsupported(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// The attributes of a replaced file that its replacement keeps (read-only never gets this
// far: such a file is not saved over).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives `file` the kept attributes of the file at `model`; false when they cannot be read or
// given. Times stay as they are (zero in FILE_BASIC_INFO leaves them).
bool copyAttributes(const std::wstring& model, HANDLE file) {
  const DWORD attributes = GetFileAttributesW(model.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD kept = attributes & kKeptAttributes;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return false;
  if ((basic.FileAttributes & kKeptAttributes) == kept) return true;
  const DWORD others = basic.FileAttributes & ~(kKeptAttributes | DWORD{FILE_ATTRIBUTE_NORMAL});
  FILE_BASIC_INFO wanted{};
  wanted.FileAttributes = (kept | others) != 0 ? (kept | others) : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file, FileBasicInfo, &wanted, sizeof wanted) != 0;
}

enum class Try { kDone, kWorthRepeating, kFailed };

Try outcomeOf(BOOL done) {
  if (done) return Try::kDone;
  return isTransientReplaceError(GetLastError()) ? Try::kWorthRepeating : Try::kFailed;
}

// One try at putting `source` in the place of `target` with a single rename, so that the name
// always holds the old file or the new one. The POSIX rename replaces a file that readers hold
// open with delete sharing (they go on reading the old file); where the system has none, the
// classic rename, which another open handle of the target refuses. A handle without delete
// sharing refuses both. An entry at the target that is a link is itself replaced.
Try replaceOnce(const std::wstring& source, const std::wstring& target) {
  const HANDLE file = CreateFileW(source.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return outcomeOf(FALSE);
  BOOL done =
      renameTo(file, target, kFileRenameInfoEx, kRenameReplaceIfExists | kRenamePosixSemantics);
  if (!done && posixRenameUnsupported(GetLastError())) {
    done = renameTo(file, target, FileRenameInfo, kRenameReplaceIfExists);
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return outcomeOf(done);
}

std::uint32_t computeNamespace() {
  // Process ids are unique across a Windows machine's sessions: the machine names it.
  wchar_t name[256] = {};
  DWORD length = 256;
  std::uint32_t hash = 2166136261u;
  if (GetComputerNameExW(ComputerNameDnsFullyQualified, name, &length)) {
    for (DWORD i = 0; i < length; ++i) {
      hash = (hash ^ static_cast<std::uint32_t>(name[i] & 0xFF)) * 16777619u;
      hash = (hash ^ static_cast<std::uint32_t>(name[i] >> 8)) * 16777619u;
    }
  }
  return hash;
}

}  // namespace

FileError fileErrorOf(int code) {
  return errorOf(static_cast<DWORD>(code));
}

std::size_t nameLength(const std::string& name) {
  if (name.empty()) return 0;
  return isUtf8(name) ? utf8ToUtf16(name).size() : fromCodePage(name, narrowCodePage()).size();
}

FileHandle FileSystem::openToRead(const std::string& path, FileError& error) {
  const std::wstring name = wideName(path);
  if (name.empty()) {
    error = FileError::kMissing;
    return kInvalidFile;
  }
  // Full sharing lets other processes write the file and replace it while it is read.
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = openErrorOf(GetLastError(), name);
    return kInvalidFile;
  }
  return fileHandleOf(keepRegular(handle, error));
}

int FileSystem::openDescriptorToRead(const std::string& path) {
  if (path.empty() || !isUtf8(path)) return -1;
  FileError error = FileError::kNone;
  const FileHandle file = openToRead(path, error);
  if (file == kInvalidFile) return -1;
  const int fd = _open_osfhandle(static_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(handleOf(file));
  return fd;
}

long long FileSystem::read(FileHandle file, char* data, std::size_t size) {
  const DWORD chunk = static_cast<DWORD>(size < kMaxWriteChunk ? size : kMaxWriteChunk);
  DWORD got = 0;
  if (!ReadFile(handleOf(file), data, chunk, &got, nullptr)) return -1;
  return got;
}

FileHandle FileSystem::createNew(const std::string& path, FileError& error) {
  const std::wstring name = wideName(path);
  if (name.empty()) {
    error = FileError::kMissing;
    return kInvalidFile;
  }
  // CREATE_NEW fails on any entry at the name, a reparse point included: never followed.
  // The maker of a file gets every right it asks for on the handle: copyAccess needs those
  // to give the file another's owner and access list.
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                  FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  error = handle == INVALID_HANDLE_VALUE ? errorOf(GetLastError()) : FileError::kNone;
  return fileHandleOf(handle);
}

FileHandle FileSystem::openForWriting(const std::string& path, bool create, FileError& error) {
  const std::wstring name = wideName(path);
  if (name.empty()) {
    error = FileError::kMissing;
    return kInvalidFile;
  }
  const DWORD attributes = GetFileAttributesW(name.c_str());
  // Windows refuses to write a read-only file to every user; Wine lets root through.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    error = FileError::kNoPermission;
    return kInvalidFile;
  }
  // OPEN_ALWAYS keeps a hidden or system file's attributes, which CREATE_ALWAYS would refuse.
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                  create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = openErrorOf(GetLastError(), name);
    return kInvalidFile;
  }
  return fileHandleOf(keepRegular(handle, error));
}

bool FileSystem::write(FileHandle file, const char* data, std::size_t size, FileError& error) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size < kMaxWriteChunk ? size : kMaxWriteChunk);
    DWORD written = 0;
    if (!WriteFile(handleOf(file), data, chunk, &written, nullptr) || written == 0) {
      error = written == 0 && GetLastError() == ERROR_SUCCESS ? FileError::kNoSpace
                                                              : errorOf(GetLastError());
      return false;
    }
    data += written;
    size -= written;
  }
  error = FileError::kNone;
  return true;
}

bool FileSystem::setSize(FileHandle file, std::uint64_t size) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handleOf(file), zero, &position, FILE_CURRENT)) return false;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(handleOf(file), end, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(handleOf(file))) {
    return false;
  }
  // The position stays where it was, as ftruncate leaves it, but never past the end.
  if (position.QuadPart > end.QuadPart) position = end;
  return SetFilePointerEx(handleOf(file), position, nullptr, FILE_BEGIN) != 0;
}

bool FileSystem::flush(FileHandle file) {
  return FlushFileBuffers(handleOf(file)) != 0;
}

bool FileSystem::close(FileHandle file) {
  return CloseHandle(handleOf(file)) != 0;
}

bool FileSystem::replace(const std::string& from, const std::string& to, FileError& error) {
  const std::wstring source = replaceableForm(wideName(from));
  const std::wstring target = replaceableForm(wideName(to));
  error = FileError::kMissing;
  if (source.empty() || target.empty()) return false;
  for (int attempt = 1;; ++attempt) {
    const Try outcome = replaceOnce(source, target);
    if (outcome == Try::kDone) {
      error = FileError::kNone;
      return true;
    }
    error = errorOf(GetLastError());
    if (outcome == Try::kFailed) break;
    if (attempt == kReplaceAttempts) {
      error = FileError::kBusy;
      break;
    }
    Sleep(kReplaceRetryDelayMs);
  }
  return false;
}

bool FileSystem::placeNew(const std::string& from, const std::string& to) {
  const std::wstring source = wideName(from);
  const std::wstring target = wideName(to);
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
  return !source.empty() && !target.empty() &&
         MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool FileSystem::syncFolder(const std::string&) {
  // Windows makes a replace's folder entry durable itself (MOVEFILE_WRITE_THROUGH, NTFS log).
  return true;
}

bool FileSystem::remove(const std::string& path) {
  const std::wstring name = wideName(path);
  return !name.empty() && DeleteFileW(name.c_str()) != 0;
}

std::vector<std::string> FileSystem::listFolder(const std::string& folder,
                                                const std::string& like) {
  std::vector<std::string> names;
  std::wstring pattern = wideName(folder);
  if (pattern.empty()) return names;
  const wchar_t last = pattern.back();
  pattern += (last == L'\\' || last == L'/' || last == L':') ? L"*" : L"\\*";
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = narrowName(entry.cFileName, like);
    // Names that have no form like `like`'s are left out.
    if (!name.empty() && name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

FileInfo FileSystem::info(const std::string& path, bool followLinks) {
  const std::wstring name = wideName(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (name.empty() || !GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
    FileInfo missing;
    missing.error = name.empty() ? FileError::kMissing : errorOf(GetLastError());
    return missing;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    FileInfo info = infoOfAttributes(
        data.dwFileAttributes,
        (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    applyTrust(trustOfName(name), info);
    return info;
  }
  if (!followLinks) {
    FileInfo link;
    link.type = FileType::kLink;
    link.mode = 0600;
    applyTrust(trustOfLink(name), link);
    return link;
  }
  const HANDLE handle = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    FileInfo missing;
    missing.error = errorOf(GetLastError());
    return missing;
  }
  FileInfo info = infoOfHandle(handle);
  CloseHandle(handle);
  // Asked by name: the handle above may not read the descriptor. The name leads to the same
  // file unless the link changes meanwhile, as on POSIX between lstat and stat.
  if (info.type != FileType::kMissing) applyTrust(trustOfName(name), info);
  return info;
}

FileInfo FileSystem::info(FileHandle file) {
  FileInfo info = infoOfHandle(handleOf(file));
  if (info.type != FileType::kMissing) applyTrust(trustOfHandle(handleOf(file)), info);
  return info;
}

std::string FileSystem::readLink(const std::string& path) {
  // The final path of what the link leads to; a dangling link has none (empty).
  const std::wstring name = wideName(path);
  if (name.empty()) return std::string();
  const HANDLE handle = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::string();
  std::wstring finalPath(MAX_PATH, L'\0');
  DWORD length =
      GetFinalPathNameByHandleW(handle, &finalPath[0], static_cast<DWORD>(finalPath.size()), 0);
  if (length >= finalPath.size()) {
    finalPath.assign(length, L'\0');
    length =
        GetFinalPathNameByHandleW(handle, &finalPath[0], static_cast<DWORD>(finalPath.size()), 0);
  }
  CloseHandle(handle);
  if (length == 0 || length >= finalPath.size()) return std::string();
  finalPath.resize(length);
  // The \\?\ prefix of the final path is dropped where the path does not need it; a share's
  // \\?\UNC\server\share becomes \\server\share again.
  const std::wstring longPrefix = L"\\\\?\\";
  const std::wstring uncPrefix = L"\\\\?\\UNC\\";
  if (finalPath.compare(0, uncPrefix.size(), uncPrefix) == 0) {
    finalPath.replace(0, uncPrefix.size(), L"\\\\");
  } else if (finalPath.compare(0, longPrefix.size(), longPrefix) == 0) {
    finalPath.erase(0, longPrefix.size());
  }
  return narrowName(finalPath.c_str(), path);
}

bool FileSystem::mayWrite(const std::string& path) {
  const std::wstring name = wideName(path);
  const DWORD attributes =
      name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

bool FileSystem::mayCreateIn(const std::string& folder) {
  const std::wstring name = wideName(folder);
  if (name.empty()) return false;
  // Opening the folder for the right to add a file checks its access list, creating nothing.
  const HANDLE handle = CreateFileW(name.c_str(), FILE_ADD_FILE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

std::string FileSystem::absolutePath(const std::string& path) {
  const std::wstring absolute = normalisedPath(wideForm(path));
  return absolute.empty() ? std::string() : narrowName(absolute.c_str(), path);
}

std::size_t FileSystem::nameLimit(const std::string& folder) {
  // Asked of the folder's own handle: a query by the volume's root path opens the volume
  // device, which an unprivileged process (and Wine, with a message) may not read.
  const std::wstring name = absoluteWide(wideName(folder));
  if (name.empty()) return kDefaultNameLimit;
  const HANDLE handle = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kDefaultNameLimit;
  DWORD limit = 0;
  const BOOL known =
      GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, &limit, nullptr, nullptr, 0);
  CloseHandle(handle);
  return known && limit > 0 ? limit : kDefaultNameLimit;
}

bool FileSystem::copyAccess(const std::string& model, const FileInfo&, FileHandle file) {
  // The rename keeps the temporary's own security and attributes: it gets the model's first.
  const std::wstring name = wideName(model);
  return !name.empty() && copySecurity(name, handleOf(file)) &&
         copyAttributes(name, handleOf(file));
}

FileStamp FileSystem::stamp(const std::string& path) {
  const std::wstring name = wideName(path);
  if (name.empty()) return FileStamp{};
  const HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FileStamp{};
  BY_HANDLE_FILE_INFORMATION data;
  const FileStamp stamp = GetFileInformationByHandle(handle, &data) ? stampOf(data) : FileStamp{};
  CloseHandle(handle);
  return stamp;
}

FileHandle FileSystem::openLockFile(const std::string& path, bool create, FileError& error,
                                    FileInfo& opened) {
  const std::wstring name = wideName(path);
  if (name.empty()) {
    error = FileError::kMissing;
    return kInvalidFile;
  }
  // The reparse point itself, never what it leads to; it is then refused as no regular file.
  HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                  create ? CREATE_NEW : OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = errorOf(GetLastError());
    return kInvalidFile;
  }
  // One look at the handle tells both: no reparse point, and a regular file on disk.
  DWORD attributes = 0;
  FileInfo info = infoOfHandle(handle, &attributes);
  if (info.type != FileType::kRegular || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(handle);
    error = FileError::kNotRegularFile;
    return kInvalidFile;
  }
  applyTrust(trustOfHandle(handle), info);
  opened = info;
  error = FileError::kNone;
  return fileHandleOf(handle);
}

bool FileSystem::tryLock(FileHandle file, std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &at) != 0;
}

bool FileSystem::tryLockWhileNextFree(FileHandle file, std::uint64_t offset) {
  if (!tryLock(file, offset + 1)) return false;
  const bool locked = tryLock(file, offset);
  unlock(file, offset + 1);
  return locked;
}

void FileSystem::unlock(FileHandle file, std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  UnlockFileEx(handleOf(file), 0, 1, 0, &at);
}

bool FileSystem::setOwner(FileHandle, std::uint32_t, std::uint32_t) {
  // A new file takes the owner and access its folder passes on.
  return true;
}

bool FileSystem::setMode(FileHandle, std::uint32_t) {
  // A new file takes the permissions its folder passes on.
  return true;
}

std::uint32_t FileSystem::defaultMode() {
  return 0600;
}

std::uint64_t FileSystem::fileSizeLimit() {
  return UINT64_MAX;  // no per-process limit that ends the process
}

bool FileSystem::replaceCanLeaveNoFile() {
  // This library's rename never leaves the name empty, but hosts of releases before 1.2.0
  // replaced by ReplaceFileW, which moves the old file away before it moves the new one in,
  // and may share the file.
  return true;
}

void FileSystem::pause(unsigned milliseconds) {
  Sleep(milliseconds);
}

std::uint32_t FileSystem::processId() {
  return GetCurrentProcessId();
}

std::uint32_t FileSystem::userId() {
  return kTrustedOwner;
}

std::uint32_t FileSystem::processNamespace() {
  static const std::uint32_t space = computeNamespace();
  return space;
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
