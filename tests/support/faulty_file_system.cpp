#include "faulty_file_system.h"

#include <utility>

namespace TestSupport {

using Platform::FileHandle;
using Platform::FileSystem;

const char* NameOf(FileOperation operation) {
  switch (operation) {
    case FileOperation::openForReading:
      return "openForReading";
    case FileOperation::createNew:
      return "createNew";
    case FileOperation::write:
      return "write";
    case FileOperation::flush:
      return "flush";
    case FileOperation::close:
      return "close";
    case FileOperation::replace:
      return "replace";
    case FileOperation::syncFolder:
      return "syncFolder";
    case FileOperation::openTruncated:
      return "openTruncated";
  }
  return "?";
}

FaultyFileSystem::FaultyFileSystem(std::set<FileOperation> failing, bool persistent)
    : failing_(std::move(failing)), persistent_(persistent) {}

int FaultyFileSystem::openForReading(const std::string& path) {
  return fails(FileOperation::openForReading) ? -1 : FileSystem::openForReading(path);
}

FileHandle FaultyFileSystem::createNew(const std::string& path) {
  return fails(FileOperation::createNew) ? Platform::kInvalidFile : FileSystem::createNew(path);
}

FileHandle FaultyFileSystem::openTruncated(const std::string& path) {
  return fails(FileOperation::openTruncated) ? Platform::kInvalidFile
                                             : FileSystem::openTruncated(path);
}

bool FaultyFileSystem::write(FileHandle file, const char* data, std::size_t size) {
  if (!fails(FileOperation::write)) return FileSystem::write(file, data, size);
  FileSystem::write(file, data, size / 2);
  return false;
}

bool FaultyFileSystem::flush(FileHandle file) {
  return !fails(FileOperation::flush) && FileSystem::flush(file);
}

bool FaultyFileSystem::close(FileHandle file) {
  const bool closed = FileSystem::close(file);
  return !fails(FileOperation::close) && closed;
}

bool FaultyFileSystem::replace(const std::string& from, const std::string& to) {
  return !fails(FileOperation::replace) && FileSystem::replace(from, to);
}

bool FaultyFileSystem::syncFolder(const std::string& folder) {
  return !fails(FileOperation::syncFolder) && FileSystem::syncFolder(folder);
}

bool FaultyFileSystem::fails(FileOperation operation) {
  if (failing_.count(operation) == 0) return false;
  if (!persistent_) failing_.erase(operation);
  ++injected_;
  return true;
}

}  // namespace TestSupport
