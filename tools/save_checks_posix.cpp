#include <unistd.h>

#include "tools/save_checks.h"

namespace Tool {

bool FolderAcceptsNewFiles(const std::string& folder) {
  // Write and search permission make an entry; a read-only mount fails with EROFS.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace Tool
