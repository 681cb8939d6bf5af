// A tmpfs of its own, mounted over a folder for the length of a test, to fill up: a full
// disk without filling the machine's. POSIX only; mounting needs root.
#pragma once

#ifndef _WIN32

#include <string>

namespace StoreTest {

class SmallDisk {
 public:
  // `options` as mount(8) takes them for tmpfs ("size=64k,nr_inodes=16").
  explicit SmallDisk(std::string folder, const char* options = "size=64k");
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  // Why the mount failed.
  const std::string& error() const { return error_; }

  // Writes one file `name` until no block is left; returns the bytes it took.
  long fill(const std::string& name) const;
  // Makes empty files named `prefix` and a number until no inode is left; returns how many
  // it made, or -1 when a file could not be made for another reason or the disk still had
  // inodes after kMaxFillerFiles.
  int fillInodes(const std::string& prefix) const;

  // Far more files than the few inodes a test mounts with: more means the limit did not hold.
  static constexpr int kMaxFillerFiles = 1024;

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace StoreTest

#endif
