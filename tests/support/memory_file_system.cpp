// The file system in memory.
#include "memory_file_system.h"

#include <algorithm>

namespace TestSupport {

using Platform::FileError;
using Platform::FileHandle;
using Platform::FileInfo;
using Platform::FileType;

namespace {

// The folder part of `path`: everything before its last '/'.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

void MemoryFileSystem::makeFolder(const std::string& folder) {
  folders_.insert(folder);
}

std::string MemoryFileSystem::content(const std::string& path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? std::string() : found->second;
}

void MemoryFileSystem::setContent(const std::string& path, const std::string& bytes) {
  files_[path] = bytes;
}

FileInfo MemoryFileSystem::fileInfo(const std::string& bytes) const {
  FileInfo info;
  info.type = FileType::kRegular;
  info.size = bytes.size();
  info.owner = const_cast<MemoryFileSystem*>(this)->userId();
  info.mode = 0600;
  return info;
}

FileHandle MemoryFileSystem::openToRead(const std::string& path, FileError& error) {
  if (folders_.count(path) != 0) {
    error = FileError::kNotRegularFile;
    return Platform::kInvalidFile;
  }
  if (files_.count(path) == 0) {
    error = FileError::kMissing;
    return Platform::kInvalidFile;
  }
  const FileHandle handle = nextHandle_++;
  open_[handle] = OpenFile{path, 0};
  return handle;
}

int MemoryFileSystem::openDescriptorToRead(const std::string&) {
  return -1;
}

long long MemoryFileSystem::read(FileHandle file, char* data, std::size_t size) {
  OpenFile& open = open_.at(file);
  const std::string& bytes = files_.at(open.path);
  const std::size_t count = std::min(size, bytes.size() - std::min(open.position, bytes.size()));
  std::copy_n(bytes.data() + open.position, count, data);
  open.position += count;
  return static_cast<long long>(count);
}

FileHandle MemoryFileSystem::createNew(const std::string& path, FileError& error) {
  if (folders_.count(folderOf(path)) == 0) {
    error = FileError::kMissing;
    return Platform::kInvalidFile;
  }
  if (files_.count(path) != 0 || folders_.count(path) != 0) {
    error = FileError::kExists;
    return Platform::kInvalidFile;
  }
  files_[path];
  const FileHandle handle = nextHandle_++;
  open_[handle] = OpenFile{path, 0};
  return handle;
}

FileHandle MemoryFileSystem::openForWriting(const std::string& path, bool create,
                                            FileError& error) {
  if (files_.count(path) == 0) {
    if (!create) {
      error = FileError::kMissing;
      return Platform::kInvalidFile;
    }
    return createNew(path, error);
  }
  const FileHandle handle = nextHandle_++;
  open_[handle] = OpenFile{path, 0};
  return handle;
}

bool MemoryFileSystem::write(FileHandle file, const char* data, std::size_t size, FileError&) {
  OpenFile& open = open_.at(file);
  std::string& bytes = files_.at(open.path);
  if (bytes.size() < open.position + size) bytes.resize(open.position + size);
  std::copy_n(data, size, &bytes[open.position]);
  open.position += size;
  return true;
}

bool MemoryFileSystem::setSize(FileHandle file, std::uint64_t size) {
  files_.at(open_.at(file).path).resize(static_cast<std::size_t>(size));
  return true;
}

bool MemoryFileSystem::flush(FileHandle) {
  return true;
}

bool MemoryFileSystem::close(FileHandle file) {
  return open_.erase(file) == 1;
}

bool MemoryFileSystem::replace(const std::string& from, const std::string& to, FileError& error) {
  const auto found = files_.find(from);
  if (found == files_.end()) {
    error = FileError::kMissing;
    return false;
  }
  std::string bytes = std::move(found->second);
  files_.erase(found);
  files_[to] = std::move(bytes);
  ++replaces_;
  return true;
}

bool MemoryFileSystem::placeNew(const std::string& from, const std::string& to) {
  if (files_.count(to) != 0 || folders_.count(to) != 0) return false;
  FileError ignored = FileError::kNone;
  return replace(from, to, ignored);
}

bool MemoryFileSystem::syncFolder(const std::string&) {
  return true;
}

bool MemoryFileSystem::remove(const std::string& path) {
  return files_.erase(path) == 1;
}

std::vector<std::string> MemoryFileSystem::listFolder(const std::string& folder,
                                                      const std::string&) {
  std::vector<std::string> names;
  for (const auto& [path, bytes] : files_) {
    if (folderOf(path) == folder) names.push_back(path.substr(folder.size() + 1));
  }
  return names;
}

Platform::FolderTrust MemoryFileSystem::trustFolder(const std::string& folder, FileError& error) {
  error = FileError::kNone;
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return folders_.count(name) != 0 ? Platform::FolderTrust::kTrusted
                                   : Platform::FolderTrust::kMissing;
}

FileInfo MemoryFileSystem::info(const std::string& path, bool) {
  FileInfo info;
  if (folders_.count(path) != 0) {
    info.type = FileType::kFolder;
    info.owner = userId();
    info.mode = 0700;
    return info;
  }
  const auto found = files_.find(path);
  if (found == files_.end()) {
    info.error = FileError::kMissing;
    return info;
  }
  return fileInfo(found->second);
}

FileInfo MemoryFileSystem::info(FileHandle file) {
  return fileInfo(files_.at(open_.at(file).path));
}

std::string MemoryFileSystem::readLink(const std::string&) {
  return std::string();
}

bool MemoryFileSystem::mayWrite(const std::string& path) {
  return files_.count(path) != 0;
}

std::string MemoryFileSystem::absolutePath(const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : "/" + path;
}

std::size_t MemoryFileSystem::nameLimit(const std::string&) {
  return 255;
}

bool MemoryFileSystem::copyAccess(const std::string&, const FileInfo&, FileHandle) {
  return true;
}

bool MemoryFileSystem::setMode(FileHandle, std::uint32_t) {
  return true;
}

std::uint32_t MemoryFileSystem::defaultMode() {
  return 0600;
}

}  // namespace TestSupport
