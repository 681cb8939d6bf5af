// File systems that tests install to show what a save or an open does when the platform
// fails or behaves as another platform does or another process acts at a chosen moment, and
// the one way to install them: InstalledFileSystem, for the length of a scope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace TestSupport {

// A process id that no running process has: above Linux's largest pid_max, and far above
// the ids that Windows hands out.
constexpr std::uint32_t kDeadProcessId = 0x7FFFFFF0;

// The id of a running process other than this one, or 0 when none can be found.
std::uint32_t LiveOtherProcessId();
// Makes the file at `path` readable and writable by its owner alone (POSIX; nothing on
// Windows, whose access lists the tests leave as the folder gives them).
void MakePrivate(const std::string& path);

// The name of a temporary that a save of `name` by process `processId` of this machine and
// namespace makes, with the given 16 hex digits.
std::string TemporaryNameOf(const std::string& name, std::uint32_t processId,
                            const std::string& randomHex = "0123456789abcdef");

enum class FileOperation {
  kOpenToRead,
  kCreateNew,
  kWrite,
  kFlush,
  kClose,
  kReplace,
  kSyncFolder,
  kOpenForWriting,
};

const char* NameOf(FileOperation operation);

// The real file system with chosen operations failing (only their first call, or every
// call) with `error`. A failing write first writes half of its bytes, as on a full disk; a
// failing close still releases the file.
class FaultyFileSystem : public Platform::FileSystem {
 public:
  FaultyFileSystem(std::set<FileOperation> failing, bool persistent,
                   Platform::FileError error = Platform::FileError::kOther);

  // How many calls were made to fail.
  int injected() const { return injected_; }

  Platform::FileHandle openToRead(const std::string& path, Platform::FileError& error) override;
  Platform::FileHandle createNew(const std::string& path, Platform::FileError& error) override;
  Platform::FileHandle openForWriting(const std::string& path, bool create,
                                      Platform::FileError& error) override;
  bool write(Platform::FileHandle file, const char* data, std::size_t size,
             Platform::FileError& error) override;
  bool flush(Platform::FileHandle file) override;
  bool close(Platform::FileHandle file) override;
  bool replace(const std::string& from, const std::string& to, Platform::FileError& error) override;
  bool syncFolder(const std::string& folder) override;

 private:
  bool fails(FileOperation operation);

  std::set<FileOperation> failing_;
  bool persistent_;
  Platform::FileError error_;
  int injected_ = 0;
};

// The real file system, as on a platform whose replace can leave no file for a moment.
class TwoStepReplaceFileSystem : public Platform::FileSystem {
 public:
  bool replaceCanLeaveNoFile() override { return true; }
};

// The real file system, except that another process seems to act (`race`) just as this one
// creates its first temporary file.
class RacingFileSystem : public Platform::FileSystem {
 public:
  explicit RacingFileSystem(std::function<void()> race) : race_(std::move(race)) {}
  Platform::FileHandle createNew(const std::string& path, Platform::FileError& error) override;

 private:
  std::function<void()> race_;
};

// The real file system, counting the calls that tests pin: waits, folder listings, replaces
// and temporaries created.
class CountingFileSystem : public Platform::FileSystem {
 public:
  int pauses = 0;
  int listings = 0;
  int replaces = 0;
  int creates = 0;
  int inPlace = 0;
  void pause(unsigned milliseconds) override;
  std::vector<std::string> listFolder(const std::string& folder, const std::string& like) override;
  bool replace(const std::string& from, const std::string& to, Platform::FileError& error) override;
  Platform::FileHandle createNew(const std::string& path, Platform::FileError& error) override;
  Platform::FileHandle openForWriting(const std::string& path, bool create,
                                      Platform::FileError& error) override;
};

// Installs a file system for the length of a scope, and restores the one before.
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
