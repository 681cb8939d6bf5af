#include <windows.h>

#include "platform/unicode.h"
#include "tools/save_checks.h"

namespace Tool {

bool FolderAcceptsNewFiles(const std::string& folder) {
  const std::wstring wide = Platform::utf8ToUtf16(folder);
  if (wide.empty()) return false;
  // Opening the folder for the right to add a file checks its access list, creating nothing.
  const HANDLE handle = CreateFileW(wide.c_str(), FILE_ADD_FILE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

}  // namespace Tool
