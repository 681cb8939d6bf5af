// A disk that is full when a save begins: no room for another file's entry (the inodes are
// used up), and no room for its bytes either. A save that cannot make its temporary file
// there fails like any other failed write: the file keeps its last saved content, whole.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "small_disk.h"

namespace StoreTest {
namespace {

using EdgeDiskTest = HostTest;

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
      SmallDisk disk(mountPoint, "size=64k,nr_inodes=16");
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
      const long filler = c.blocksFull ? disk.fill("filler") : 0;
      const int inodes = disk.fillInodes("entry");
      ASSERT_GE(inodes, 0);

      api().SaveSelectedProfile(newValue.c_str());
      EXPECT_EQ(api().KavixGetLastResult(), KAVIX_RESULT_NO_SPACE)
          << api().KavixGetLastResultText();
      EXPECT_NE(std::string(api().KavixGetLastResultText()).find(path), std::string::npos);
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

// The log on a disk that fills in the middle of a line: the bytes that fit stay, without a
// line feed, and the next line that gets through begins with one and counts the cut line,
// so that no event is glued onto another.
TEST_F(EdgeDiskTest, ALogLineCutByAFullDiskIsNotGluedToTheNext) {
  const std::string mountPoint = folder().file("disk");
  std::filesystem::create_directory(mountPoint);
  {
    SmallDisk disk(mountPoint, "size=64k");
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.error();
    const std::string log = mountPoint + "/support.log";
    // The log's first line leaves 100 bytes of its last block free; the filler takes the rest.
    const std::string first(3 * 4096 - 100 - 1, 'f');
    folder().write("disk/support.log", first + "\n");
    disk.fill("filler");
    setenv("KAVIX_RUNTIME_LOG", log.c_str(), 1);
    const std::string runtime = folder().file("missing") + "/" + kFileName;
    api().OpenRuntimeFile(runtime.c_str());
    api().SaveSelectedProfile("a");
    const std::optional<std::string> cut = fileBytes("disk/support.log");
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->size(), 3u * 4096) << "the line was not cut at the end of the disk";
    std::filesystem::remove(mountPoint + "/filler");
    api().SaveSelectedProfile(nullptr);
    unsetenv("KAVIX_RUNTIME_LOG");
    const std::optional<std::string> bytes = fileBytes("disk/support.log");
    ASSERT_TRUE(bytes.has_value());
    ASSERT_GT(bytes->size(), cut->size());
    const std::string after = bytes->substr(cut->size());
    ASSERT_EQ(after.front(), '\n') << after;
    const std::size_t dropped = after.find(" - KAVIX_LOG_DROPPED dropped 1 lines\n");
    const std::size_t next = after.find(" KAVIX_RESULT_REFUSED_TEXT ");
    EXPECT_NE(dropped, std::string::npos) << after;
    EXPECT_NE(next, std::string::npos) << after;
    EXPECT_LT(dropped, next);
    EXPECT_EQ(after.back(), '\n');
    api().CloseRuntimeFile();
  }
  std::filesystem::remove_all(mountPoint);
}

}  // namespace
}  // namespace StoreTest
