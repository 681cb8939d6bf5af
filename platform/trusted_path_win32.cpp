// The rule of sticky world-writable folders on Windows (trusted_path.h): no folder there is
// sticky, so every folder on the way is trusted, and the look at each entry (FileSystem::info)
// tells the rest.
#include "platform/trusted_path.h"

namespace Platform {

FolderTrust FileSystem::trustFolder(const std::string&, FileError& error) {
  error = FileError::kNone;
  return FolderTrust::kTrusted;
}

}  // namespace Platform
