// A file system held in memory, for tests that make many saves: every file and folder lives
// in a map, a flush or a folder sync costs nothing, and nothing reaches the disk. Paths are
// taken as given (no links, no "..", no case folding); a folder exists once it is made with
// makeFolder. Files belong to this process's user, readable and writable by it alone.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace TestSupport {

class MemoryFileSystem : public Platform::FileSystem {
 public:
  // Makes `folder` (an absolute path without a trailing '/').
  void makeFolder(const std::string& folder);
  // The bytes of the file at `path`, or empty when there is none.
  std::string content(const std::string& path) const;
  void setContent(const std::string& path, const std::string& bytes);
  // Replaces made so far: one per durable save.
  int replaces() const { return replaces_; }

  Platform::FileHandle openToRead(const std::string& path, Platform::FileError& error) override;
  int openDescriptorToRead(const std::string& path) override;
  long long read(Platform::FileHandle file, char* data, std::size_t size) override;
  Platform::FileHandle createNew(const std::string& path, Platform::FileError& error) override;
  Platform::FileHandle openForWriting(const std::string& path, bool create,
                                      Platform::FileError& error) override;
  bool write(Platform::FileHandle file, const char* data, std::size_t size,
             Platform::FileError& error) override;
  bool setSize(Platform::FileHandle file, std::uint64_t size) override;
  bool flush(Platform::FileHandle file) override;
  bool close(Platform::FileHandle file) override;
  bool replace(const std::string& from, const std::string& to, Platform::FileError& error) override;
  bool placeNew(const std::string& from, const std::string& to) override;
  bool syncFolder(const std::string& folder) override;
  bool remove(const std::string& path) override;
  std::vector<std::string> listFolder(const std::string& folder, const std::string& like) override;
  Platform::FileInfo info(const std::string& path, bool followLinks) override;
  Platform::FileInfo info(Platform::FileHandle file) override;
  std::string readLink(const std::string& path) override;
  // Its folders hold no links and none is sticky: a folder that exists is trusted.
  Platform::FolderTrust trustFolder(const std::string& folder, Platform::FileError& error) override;
  bool mayWrite(const std::string& path) override;
  std::string absolutePath(const std::string& path) override;
  std::size_t nameLimit(const std::string& folder) override;
  bool copyAccess(const std::string& model, const Platform::FileInfo& wanted,
                  Platform::FileHandle file) override;
  bool setMode(Platform::FileHandle file, std::uint32_t mode) override;
  std::uint32_t defaultMode() override;

 private:
  struct OpenFile {
    std::string path;
    std::size_t position = 0;
  };

  Platform::FileInfo fileInfo(const std::string& bytes) const;

  std::set<std::string> folders_;
  std::map<std::string, std::string> files_;
  std::map<Platform::FileHandle, OpenFile> open_;
  Platform::FileHandle nextHandle_ = 1000;
  int replaces_ = 0;
};

}  // namespace TestSupport
