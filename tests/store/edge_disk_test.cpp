// A disk that is full when a save begins: no room for another file's entry (the inodes are
// used up), and no room for its bytes either. A save that cannot make its temporary file
// there fails like any other failed write: the file keeps its last saved content, whole.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace StoreTest {
namespace {

using EdgeDiskTest = HostTest;

// A tmpfs of its own, mounted over a folder for the length of a test: 64 KiB and 16 inodes.
class TinyDisk {
 public:
  explicit TinyDisk(std::string folder) : folder_(std::move(folder)) {
    mounted_ = ::mount("kavix-edge", folder_.c_str(), "tmpfs", 0, "size=64k,nr_inodes=16") == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~TinyDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  TinyDisk(const TinyDisk&) = delete;
  TinyDisk& operator=(const TinyDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Writes one file until no block is left; returns the bytes it took.
  long fillBlocks(const std::string& name) const {
    const int fd = ::open((folder_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return 0;
    static const char block[512] = {};
    long written = 0;
    while (::write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block)) {
      written += static_cast<long>(sizeof block);
    }
    ::close(fd);
    return written;
  }
  // Makes empty files until no inode is left; returns how many it made.
  int fillInodes(const std::string& prefix) const {
    int made = 0;
    for (;; ++made) {
      const std::string path = folder_ + "/" + prefix + std::to_string(made);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0) return errno == ENOSPC ? made : -1;
      ::close(fd);
    }
  }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string error_;
};

TEST_F(EdgeDiskTest, NoRoomForTheTemporaryFileKeepsTheOldFileWhole) {
  struct Case {
    const char* what;
    bool blocksFull;
  };
  const std::vector<Case> cases = {
      {"no inode left, blocks free", false},
      {"no inode and no block left", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string mountPoint = folder().file("disk");
    std::filesystem::create_directory(mountPoint);
    {
      TinyDisk disk(mountPoint);
      if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.error();
      const std::string path = mountPoint + "/" + kFileName;
      // Larger than one block, so that a truncated file frees room that a longer write
      // then runs out of part way.
      const std::string oldValue(6000, 'o');
      const std::string newValue(30000, 'n');

      api().OpenRuntimeFile(path.c_str());
      api().SaveSelectedProfile(oldValue.c_str());
      const std::optional<std::string> saved = fileBytes("disk/runtime.xml");
      ASSERT_TRUE(saved.has_value());
      const long filler = c.blocksFull ? disk.fillBlocks("filler") : 0;
      const int inodes = disk.fillInodes("entry");
      ASSERT_GE(inodes, 0);

      api().SaveSelectedProfile(newValue.c_str());
      EXPECT_EQ(Text(api().LoadSelectedProfile()), newValue);
      EXPECT_EQ(fileBytes("disk/runtime.xml"), saved) << "the save wrote the file in place";
      api().CloseRuntimeFile();
      api().OpenRuntimeFile(path.c_str());
      EXPECT_EQ(Text(api().LoadSelectedProfile()), oldValue);
      api().CloseRuntimeFile();
      std::cout << "full disk: " << filler << " filler bytes, " << inodes
                << " filler entries before the save\n";
    }
    std::filesystem::remove_all(mountPoint);
  }
}

}  // namespace
}  // namespace StoreTest
