// A runtime file that is missing at open: a save that its process's death cut short is taken
// over, and a file that another process makes meanwhile is read instead of overwritten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "runtime_file.h"
#include "store/runtime_store.h"

namespace StoreTest {
namespace {

constexpr std::uint32_t kDeadPid = 0x7FFFFFF0;  // no process has this id

std::string ProfileFile(const std::string& profile) {
  return RuntimeFileBytes(
      {"<Runtime>", "    <selected_profile value=\"" + profile + "\"/>", "</Runtime>"});
}

class MissingFileTest : public ::testing::Test {
 protected:
  void TearDown() override { Store::CloseRuntimeFile(); }
  TestFolder folder_;
};

// The real file system, as on a platform whose replace can leave no file for a moment.
class TwoStepReplaceFileSystem : public Platform::FileSystem {
 public:
  bool replaceCanLeaveNoFile() override { return true; }
};

TEST_F(MissingFileTest, TakesOverACompleteSaveOfADeadProcess) {
  const std::string orphan = "runtime.xml." + std::to_string(kDeadPid) + ".0123456789abcdef.tmp";
  folder_.write(orphan, ProfileFile("saved"));
  TwoStepReplaceFileSystem twoStep;
  Platform::FileSystem* previous = Platform::setFileSystem(&twoStep);
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  Platform::setFileSystem(previous);
  EXPECT_STREQ(Store::LoadSelectedProfile(), "saved");
  EXPECT_EQ(folder_.read("runtime.xml"), ProfileFile("saved"));
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
}

TEST_F(MissingFileTest, ALeftoverDoesNotStandInForAFileDeletedWhereReplacesAreOneStep) {
  if (Platform::fileSystem().replaceCanLeaveNoFile()) GTEST_SKIP() << "replaces are two steps";
  const std::string orphan = "runtime.xml." + std::to_string(kDeadPid) + ".0123456789abcdef.tmp";
  folder_.write(orphan, ProfileFile("stale"));
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  EXPECT_EQ(Store::LoadSelectedProfile(), nullptr);
  EXPECT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
}

TEST_F(MissingFileTest, PassesOverAnIncompleteSaveOfADeadProcess) {
  const std::string orphan = "runtime.xml." + std::to_string(kDeadPid) + ".0123456789abcdef.tmp";
  folder_.write(orphan, ProfileFile("saved").substr(0, 60));
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  EXPECT_EQ(Store::LoadSelectedProfile(), nullptr);
  EXPECT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());
  // The leftover goes with the first store.
  Store::SaveSelectedProfile("p");
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
}

// The real file system, except that another process seems to save the runtime file just as
// the fresh document's temporary file is created.
class RacingFileSystem : public Platform::FileSystem {
 public:
  explicit RacingFileSystem(const TestFolder& folder) : folder_(folder) {}
  Platform::FileHandle createNew(const std::string& path) override {
    folder_.write("runtime.xml", ProfileFile("theirs"));
    return FileSystem::createNew(path);
  }

 private:
  const TestFolder& folder_;
};

TEST_F(MissingFileTest, ReadsAFileThatAnotherProcessMakesMeanwhile) {
  RacingFileSystem racing(folder_);
  Platform::FileSystem* previous = Platform::setFileSystem(&racing);
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  Platform::setFileSystem(previous);
  EXPECT_STREQ(Store::LoadSelectedProfile(), "theirs");
  EXPECT_EQ(folder_.read("runtime.xml"), ProfileFile("theirs"));
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
}

}  // namespace
}  // namespace StoreTest
