// File systems that tests install to show what a save or an open does when the platform
// fails or behaves as another platform does: the real one with chosen operations failing
// (only their first call, or every call), or with a replace that can leave no file.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace TestSupport {

enum class FileOperation {
  openForReading,
  createNew,
  write,
  flush,
  close,
  replace,
  syncFolder,
  openTruncated,
};

const char* NameOf(FileOperation operation);

// A failing write first writes half of its bytes, as on a full disk; a failing close still
// releases the file.
class FaultyFileSystem : public Platform::FileSystem {
 public:
  FaultyFileSystem(std::set<FileOperation> failing, bool persistent);

  // How many calls were made to fail.
  int injected() const { return injected_; }

  int openForReading(const std::string& path) override;
  Platform::FileHandle createNew(const std::string& path) override;
  Platform::FileHandle openTruncated(const std::string& path) override;
  bool write(Platform::FileHandle file, const char* data, std::size_t size) override;
  bool flush(Platform::FileHandle file) override;
  bool close(Platform::FileHandle file) override;
  bool replace(const std::string& from, const std::string& to) override;
  bool syncFolder(const std::string& folder) override;

 private:
  bool fails(FileOperation operation);

  std::set<FileOperation> failing_;
  bool persistent_;
  int injected_ = 0;
};

// The real file system, as on a platform whose replace can leave no file for a moment.
class TwoStepReplaceFileSystem : public Platform::FileSystem {
 public:
  bool replaceCanLeaveNoFile() override { return true; }
};

// Installs a file system for the length of a scope.
class InstalledFileSystem {
 public:
  explicit InstalledFileSystem(Platform::FileSystem& files)
      : previous_(Platform::setFileSystem(&files)) {}
  ~InstalledFileSystem() { Platform::setFileSystem(previous_); }
  InstalledFileSystem(const InstalledFileSystem&) = delete;
  InstalledFileSystem& operator=(const InstalledFileSystem&) = delete;

 private:
  Platform::FileSystem* previous_;
};

}  // namespace TestSupport
