// A runtime file that is missing or torn at open: a save that its process's death cut short
// is taken over, a file that another process makes meanwhile is read instead of overwritten,
// and a file caught while another process writes it is read again once it is complete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "platform/file_system.h"
#include "runtime_file.h"
#include "store/runtime_store.h"

namespace StoreTest {
namespace {

using TestSupport::InstalledFileSystem;
using TestSupport::kDeadProcessId;
using TestSupport::TemporaryNameOf;

std::string ProfileFile(const std::string& profile) {
  return RuntimeFileBytes(
      {"<Runtime>", "    <selected_profile value=\"" + profile + "\"/>", "</Runtime>"});
}

class UnsettledFileTest : public ::testing::Test {
 protected:
  void TearDown() override { Store::CloseRuntimeFile(); }
  TestFolder folder_;
};

TEST_F(UnsettledFileTest, AKillBetweenTheStepsOfATwoStepReplaceLeavesATemporaryTheOpenAdopts) {
  const std::string orphan = TemporaryNameOf("runtime.xml", kDeadProcessId);
  folder_.write(orphan, ProfileFile("saved"));
  TestSupport::TwoStepReplaceFileSystem twoStep;
  {
    InstalledFileSystem installed(twoStep);
    Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  }
  EXPECT_STREQ(Store::LoadSelectedProfile(), "saved");
  EXPECT_EQ(folder_.read("runtime.xml"), ProfileFile("saved"));
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
}

TEST_F(UnsettledFileTest, AKillBeforeTheRenameLeavesALeftoverThatNeverStandsInForADeletedFile) {
  if (Platform::fileSystem().replaceCanLeaveNoFile()) GTEST_SKIP() << "replaces are two steps";
  const std::string orphan = TemporaryNameOf("runtime.xml", kDeadProcessId);
  folder_.write(orphan, ProfileFile("stale"));
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  EXPECT_EQ(Store::LoadSelectedProfile(), nullptr);
  EXPECT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
}

TEST_F(UnsettledFileTest,
       AKillWhileTheTemporaryIsWrittenLeavesALeftoverTheOpenPassesOverAndRemoves) {
  const std::string orphan = TemporaryNameOf("runtime.xml", kDeadProcessId);
  folder_.write(orphan, ProfileFile("saved").substr(0, 60));
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  EXPECT_EQ(Store::LoadSelectedProfile(), nullptr);
  EXPECT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());
  // The leftover goes with the first store.
  Store::SaveSelectedProfile("p");
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
}

TEST_F(UnsettledFileTest, AFileThatAnotherProcessMakesDuringTheOpensCreateIsReadNotOverwritten) {
  // Another process saves the runtime file just as the fresh document's temporary is made.
  TestSupport::RacingFileSystem racing(
      [&] { folder_.write("runtime.xml", ProfileFile("theirs")); });
  {
    InstalledFileSystem installed(racing);
    Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  }
  EXPECT_STREQ(Store::LoadSelectedProfile(), "theirs");
  EXPECT_EQ(folder_.read("runtime.xml"), ProfileFile("theirs"));
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
}

// The real file system, except that the first open for reading finds the file half written
// by another process, which completes it just then.
class TornFileSystem : public Platform::FileSystem {
 public:
  TornFileSystem(const TestFolder& folder, std::string complete)
      : folder_(folder), complete_(std::move(complete)) {}
  Platform::FileHandle openToRead(const std::string& path, Platform::FileError& error) override {
    if (torn_) return FileSystem::openToRead(path, error);
    torn_ = true;
    folder_.write("torn.xml", complete_.substr(0, complete_.size() / 2));
    const Platform::FileHandle file = FileSystem::openToRead(folder_.file("torn.xml"), error);
    folder_.write("runtime.xml", complete_);
    return file;
  }

 private:
  const TestFolder& folder_;
  std::string complete_;
  bool torn_ = false;
};

TEST_F(UnsettledFileTest, AFileCaughtHalfWrittenIsReadAgainOnceComplete) {
  folder_.write("runtime.xml", "<Runtime>");
  TornFileSystem torn(folder_, ProfileFile("theirs"));
  {
    InstalledFileSystem installed(torn);
    Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  }
  EXPECT_STREQ(Store::LoadSelectedProfile(), "theirs");
  EXPECT_EQ(folder_.read("runtime.xml"), ProfileFile("theirs"));
  EXPECT_EQ(folder_.read("runtime.xml.bad"), std::nullopt);
}

TEST_F(UnsettledFileTest, AFileThatStaysUnreadableIsKeptAsTheBadCopyAndAFreshOneSaved) {
  folder_.write("runtime.xml", "<Runtime><selected_profile value=\"old\"/>");
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  EXPECT_EQ(folder_.read("runtime.xml.bad"), "<Runtime><selected_profile value=\"old\"/>");
  EXPECT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());
}

}  // namespace
}  // namespace StoreTest
