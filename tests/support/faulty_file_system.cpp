#include "faulty_file_system.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#else
#include <sys/stat.h>
#endif

namespace TestSupport {

using Platform::FileError;
using Platform::FileHandle;
using Platform::FileSystem;

std::uint32_t LiveOtherProcessId() {
#ifdef _WIN32
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  std::uint32_t found = 0;
  for (BOOL more = Process32First(snapshot, &entry); more && found == 0;
       more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID != 0 && entry.th32ProcessID != GetCurrentProcessId() &&
        Platform::fileSystem().processAlive(entry.th32ProcessID)) {
      found = entry.th32ProcessID;
    }
  }
  CloseHandle(snapshot);
  return found;
#else
  return Platform::fileSystem().processAlive(1) ? 1 : 0;  // init, in every pid namespace
#endif
}

void MakePrivate(const std::string& path) {
#ifdef _WIN32
  (void)path;
#else
  ::chmod(path.c_str(), 0600);
#endif
}

std::string TemporaryNameOf(const std::string& name, std::uint32_t processId,
                            const std::string& randomHex) {
  char space[9];
  std::snprintf(space, sizeof space, "%08x",
                static_cast<unsigned>(Platform::fileSystem().processNamespace()));
  return name + "." + std::to_string(processId) + "." + space + "." + randomHex + ".tmp";
}

const char* NameOf(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpenToRead:
      return "openToRead";
    case FileOperation::kCreateNew:
      return "createNew";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kFlush:
      return "flush";
    case FileOperation::kClose:
      return "close";
    case FileOperation::kReplace:
      return "replace";
    case FileOperation::kSyncFolder:
      return "syncFolder";
    case FileOperation::kOpenForWriting:
      return "openForWriting";
  }
  return "?";
}

FaultyFileSystem::FaultyFileSystem(std::set<FileOperation> failing, bool persistent,
                                   FileError error)
    : failing_(std::move(failing)), persistent_(persistent), error_(error) {}

FileHandle FaultyFileSystem::openToRead(const std::string& path, FileError& error) {
  if (!fails(FileOperation::kOpenToRead)) return FileSystem::openToRead(path, error);
  error = error_;
  return Platform::kInvalidFile;
}

FileHandle FaultyFileSystem::createNew(const std::string& path, FileError& error) {
  if (!fails(FileOperation::kCreateNew)) return FileSystem::createNew(path, error);
  error = error_;
  return Platform::kInvalidFile;
}

FileHandle FaultyFileSystem::openForWriting(const std::string& path, bool create,
                                            FileError& error) {
  if (!fails(FileOperation::kOpenForWriting)) {
    return FileSystem::openForWriting(path, create, error);
  }
  error = error_;
  return Platform::kInvalidFile;
}

bool FaultyFileSystem::write(FileHandle file, const char* data, std::size_t size,
                             FileError& error) {
  if (!fails(FileOperation::kWrite)) return FileSystem::write(file, data, size, error);
  FileSystem::write(file, data, size / 2, error);
  error = error_;
  return false;
}

bool FaultyFileSystem::flush(FileHandle file) {
  return !fails(FileOperation::kFlush) && FileSystem::flush(file);
}

bool FaultyFileSystem::close(FileHandle file) {
  const bool closed = FileSystem::close(file);
  return !fails(FileOperation::kClose) && closed;
}

bool FaultyFileSystem::replace(const std::string& from, const std::string& to, FileError& error) {
  if (!fails(FileOperation::kReplace)) return FileSystem::replace(from, to, error);
  error = error_;
  return false;
}

bool FaultyFileSystem::syncFolder(const std::string& folder) {
  if (!fails(FileOperation::kSyncFolder)) return FileSystem::syncFolder(folder);
  // The system error that the real call leaves, as a failing fsync of the folder would.
  if (error_ == FileError::kIo) {
#ifdef _WIN32
    SetLastError(ERROR_IO_DEVICE);
#else
    errno = EIO;
#endif
  }
  return false;
}

bool FaultyFileSystem::fails(FileOperation operation) {
  if (failing_.count(operation) == 0) return false;
  if (!persistent_) failing_.erase(operation);
  ++injected_;
  return true;
}

FileHandle RacingFileSystem::createNew(const std::string& path, FileError& error) {
  if (race_) {
    const std::function<void()> race = std::move(race_);
    race_ = nullptr;
    race();
  }
  return FileSystem::createNew(path, error);
}

void CountingFileSystem::pause(unsigned milliseconds) {
  ++pauses;
  FileSystem::pause(milliseconds);
}

std::vector<std::string> CountingFileSystem::listFolder(const std::string& folder,
                                                        const std::string& like) {
  ++listings;
  return FileSystem::listFolder(folder, like);
}

bool CountingFileSystem::replace(const std::string& from, const std::string& to, FileError& error) {
  ++replaces;
  return FileSystem::replace(from, to, error);
}

FileHandle CountingFileSystem::createNew(const std::string& path, FileError& error) {
  ++creates;
  return FileSystem::createNew(path, error);
}

FileHandle CountingFileSystem::openForWriting(const std::string& path, bool create,
                                              FileError& error) {
  ++inPlace;
  return FileSystem::openForWriting(path, create, error);
}

}  // namespace TestSupport
