// The parts of the file system seam that every platform shares: the switchable instance.
#include "platform/file_system.h"

#include <atomic>

namespace Platform {

namespace {

// The operating system's own file operations, used whenever no test has installed others.
FileSystem& realFileSystem() {
  static FileSystem real;
  return real;
}

std::atomic<FileSystem*> installed{nullptr};

}  // namespace

FileSystem::~FileSystem() = default;

FileSystem& fileSystem() {
  FileSystem* current = installed.load();
  return current != nullptr ? *current : realFileSystem();
}

FileSystem* setFileSystem(FileSystem* replacement) {
  FileSystem* previous = installed.exchange(replacement);
  return previous != nullptr ? previous : &realFileSystem();
}

}  // namespace Platform
