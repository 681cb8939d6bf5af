// Runtime files in places where saving cannot work: a folder that does not exist, a folder
// standing at the file's name, and a full disk. The host sees no failure, the document in
// memory answers every load, and whatever was on disk stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "runtime_file.h"
#include "small_disk.h"
#include "store/runtime_store.h"
#include "store_fixture.h"

#ifndef _WIN32
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace StoreTest {
namespace {

using HostilePlacesTest = StoreFileTest;

TEST_F(HostilePlacesTest, AFolderThatDoesNotExistGetsNothingWritten) {
  Store::OpenRuntimeFile(folder().file("missing/runtime.xml").c_str());
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  Store::SaveSelectedProfile("p");
  Store::SaveSelectedPeripheral("{A}", "a.tun");
  EXPECT_STREQ(Store::LoadSelectedProfile(), "p");
  EXPECT_STREQ(Store::LoadSelectedPeripheral("{A}"), "a.tun");
  EXPECT_TRUE(folder().entries().empty());
}

TEST_F(HostilePlacesTest, AFolderAtTheFilesNameSurvivesEveryStore) {
  std::filesystem::create_directory(folder().filePath("runtime.xml"));
  folder().write("runtime.xml/inside.txt", "kept");
  Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  Store::SaveSelectedProfile("p");
  EXPECT_STREQ(Store::LoadSelectedProfile(), "p");
  EXPECT_TRUE(std::filesystem::is_directory(folder().filePath("runtime.xml")));
  EXPECT_EQ(folder().read("runtime.xml/inside.txt"), "kept");
  EXPECT_EQ(folder().entries(), std::vector<std::string>{"runtime.xml"});
}

#ifndef _WIN32
TEST_F(HostilePlacesTest, AFullDiskKeepsTheLastSavedFile) {
  std::filesystem::create_directory(folder().filePath("disk"));
  SmallDisk disk(folder().file("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.error();

  const std::string path = folder().file("disk/runtime.xml");
  Store::OpenRuntimeFile(path.c_str());
  Store::SaveSelectedProfile("old");
  const std::optional<std::string> saved = folder().read("disk/runtime.xml");
  ASSERT_TRUE(saved.has_value());
  const long filler = disk.fill("filler");

  const std::string large(16 * 1024, 'x');
  Store::SaveSelectedProfile(large.c_str());
  Store::SaveSelectedPeripheral("{A}", large.c_str());
  EXPECT_EQ(Store::LoadSelectedProfile(), large);
  EXPECT_EQ(folder().read("disk/runtime.xml"), saved);
  EXPECT_EQ(folder().entries().size(), 1u);
  std::vector<std::string> onDisk;
  for (const auto& entry : std::filesystem::directory_iterator(folder().filePath("disk"))) {
    onDisk.push_back(entry.path().filename().string());
  }
  std::sort(onDisk.begin(), onDisk.end());
  EXPECT_EQ(onDisk, (std::vector<std::string>{"filler", "runtime.xml"}));

  // With room again, the next store saves everything the document holds.
  std::filesystem::remove(folder().filePath("disk/filler"));
  Store::SaveSystemID("id");
  Store::CloseRuntimeFile();
  Store::OpenRuntimeFile(path.c_str());
  EXPECT_EQ(Store::LoadSelectedProfile(), large);
  EXPECT_EQ(Store::LoadSelectedPeripheral("{A}"), large);
  std::cout << "full disk: " << filler << " filler bytes, 2 stores kept the old file\n";
}

// A disk without a free inode: no temporary can be made, and the save must not fall back to
// truncating the good file in place.
TEST_F(HostilePlacesTest, ADiskWithoutAFreeInodeKeepsTheLastSavedFileWhole) {
  std::filesystem::create_directory(folder().filePath("disk"));
  SmallDisk disk(folder().file("disk"), "size=1m,nr_inodes=8");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.error();
  const std::string path = folder().file("disk/runtime.xml");
  Store::OpenRuntimeFile(path.c_str());
  Store::SaveSelectedProfile("old");
  const std::optional<std::string> saved = folder().read("disk/runtime.xml");
  ASSERT_TRUE(saved.has_value());
  const int fillers = disk.fillInodes("f");
  ASSERT_GE(fillers, 0) << "the disk never ran out of inodes";
  Store::SaveSelectedProfile("new");
  EXPECT_STREQ(Store::LoadSelectedProfile(), "new");
  EXPECT_EQ(folder().read("disk/runtime.xml"), saved);
  std::cout << "inodes exhausted after " << fillers << " files: the store kept the old file\n";
}
#endif

}  // namespace
}  // namespace StoreTest
