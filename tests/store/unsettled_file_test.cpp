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

constexpr std::uint32_t kDeadPid = 0x7FFFFFF0;  // no process has this id

std::string ProfileFile(const std::string& profile) {
  return RuntimeFileBytes(
      {"<Runtime>", "    <selected_profile value=\"" + profile + "\"/>", "</Runtime>"});
}

class UnsettledFileTest : public ::testing::Test {
 protected:
  void TearDown() override { Store::CloseRuntimeFile(); }
  TestFolder folder_;
};

TEST_F(UnsettledFileTest, TakesOverACompleteSaveOfADeadProcess) {
  const std::string orphan = "runtime.xml." + std::to_string(kDeadPid) + ".0123456789abcdef.tmp";
  folder_.write(orphan, ProfileFile("saved"));
  TestSupport::TwoStepReplaceFileSystem twoStep;
  Platform::FileSystem* previous = Platform::setFileSystem(&twoStep);
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  Platform::setFileSystem(previous);
  EXPECT_STREQ(Store::LoadSelectedProfile(), "saved");
  EXPECT_EQ(folder_.read("runtime.xml"), ProfileFile("saved"));
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
}

TEST_F(UnsettledFileTest, ALeftoverDoesNotStandInForAFileDeletedWhereReplacesAreOneStep) {
  if (Platform::fileSystem().replaceCanLeaveNoFile()) GTEST_SKIP() << "replaces are two steps";
  const std::string orphan = "runtime.xml." + std::to_string(kDeadPid) + ".0123456789abcdef.tmp";
  folder_.write(orphan, ProfileFile("stale"));
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  EXPECT_EQ(Store::LoadSelectedProfile(), nullptr);
  EXPECT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
}

TEST_F(UnsettledFileTest, PassesOverAnIncompleteSaveOfADeadProcess) {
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

TEST_F(UnsettledFileTest, ReadsAFileThatAnotherProcessMakesMeanwhile) {
  RacingFileSystem racing(folder_);
  Platform::FileSystem* previous = Platform::setFileSystem(&racing);
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  Platform::setFileSystem(previous);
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
  int openForReading(const std::string& path) override {
    if (torn_) return FileSystem::openForReading(path);
    torn_ = true;
    folder_.write("torn.xml", complete_.substr(0, complete_.size() / 2));
    const int descriptor = FileSystem::openForReading(folder_.file("torn.xml"));
    folder_.write("runtime.xml", complete_);
    return descriptor;
  }

 private:
  const TestFolder& folder_;
  std::string complete_;
  bool torn_ = false;
};

TEST_F(UnsettledFileTest, ReadsAFileAgainThatWasCaughtHalfWritten) {
  folder_.write("runtime.xml", "<Runtime>");
  TornFileSystem torn(folder_, ProfileFile("theirs"));
  Platform::FileSystem* previous = Platform::setFileSystem(&torn);
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  Platform::setFileSystem(previous);
  EXPECT_STREQ(Store::LoadSelectedProfile(), "theirs");
  EXPECT_EQ(folder_.read("runtime.xml"), ProfileFile("theirs"));
  EXPECT_EQ(folder_.read("runtime.xml.bad"), std::nullopt);
}

TEST_F(UnsettledFileTest, AFileThatStaysUnreadableIsSetAside) {
  folder_.write("runtime.xml", "<Runtime><selected_profile value=\"old\"/>");
  Store::OpenRuntimeFile(folder_.file("runtime.xml").c_str());
  EXPECT_EQ(folder_.read("runtime.xml.bad"), "<Runtime><selected_profile value=\"old\"/>");
  EXPECT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());
}

}  // namespace
}  // namespace StoreTest
