// The rule of sticky world-writable folders (trusted_path.h), the same on every platform.
#include "platform/trusted_path.h"

namespace Platform {
namespace {

constexpr std::uint32_t kStickyBit = 01000;
constexpr std::uint32_t kOthersWrite = 0002;
constexpr std::uint32_t kRoot = 0;

}  // namespace

bool isStickyWorldWritable(const FileInfo& folder) {
  return folder.type == FileType::kFolder && (folder.mode & kStickyBit) != 0 &&
         (folder.mode & kOthersWrite) != 0;
}

bool mayTrustEntry(bool stickyWorldWritable, std::uint32_t folderOwner, std::uint32_t owner,
                   std::uint32_t user) {
  return !stickyWorldWritable || owner == user || owner == kRoot || owner == folderOwner;
}

}  // namespace Platform
