/*
 * Builds a FileStamp from what an open handle tells; the look by name opens a handle just long
 * enough to ask.
 */
#include "platform/file_stamp_win32.h"

#include "platform/unicode.h"

namespace Platform {
namespace {

std::int64_t fileTimeValue(const FILETIME& time) {
  // The high half is widened first, since a 32-bit value cannot be shifted by 32: high 1 and low 5
  // give 4294967301.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

}  // namespace

FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.modified = fileTimeValue(info.ftLastWriteTime);
  stamp.device = info.dwVolumeSerialNumber;
  stamp.identity = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.changed = static_cast<std::uint64_t>(fileTimeValue(info.ftCreationTime));
  return stamp;
}

FileStamp stampFile(const std::string& path) {
  FileStamp stamp;
  const std::wstring wide = utf8ToUtf16(path);
  if (wide.empty()) return stamp;
  // Sharing everything, deletion included, lets other processes write or delete the file
  // meanwhile; the backup flag lets a folder be opened too.
  const HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return stamp;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info)) stamp = stampOf(info);
  CloseHandle(file);
  return stamp;
}

}  // namespace Platform
