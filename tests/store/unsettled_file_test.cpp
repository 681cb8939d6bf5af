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
#include "store_fixture.h"

namespace StoreTest {
namespace {

using TestSupport::InstalledFileSystem;
using TestSupport::kDeadProcessId;
using TestSupport::TemporaryNameOf;

using UnsettledFileTest = StoreFileTest;

TEST_F(UnsettledFileTest, AKillBetweenTheStepsOfATwoStepReplaceLeavesATemporaryTheOpenAdopts) {
  const std::string orphan = TemporaryNameOf("runtime.xml", kDeadProcessId);
  folder().write(orphan, ProfileRuntimeFileBytes("saved"));
  TestSupport::TwoStepReplaceFileSystem twoStep;
  {
    InstalledFileSystem installed(twoStep);
    Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  }
  EXPECT_STREQ(Store::LoadSelectedProfile(), "saved");
  EXPECT_EQ(folder().read("runtime.xml"), ProfileRuntimeFileBytes("saved"));
  EXPECT_EQ(folder().entries(), std::vector<std::string>{"runtime.xml"});
}

// A complete leftover beside no file is a save cut short before its rename where a replace is
// one step (POSIX): the file was deleted since, and the leftover must not bring it back. Where
// hosts may replace in two steps (Windows, for hosts of earlier releases), the same leftover
// may be the only copy of a save, so it is taken over.
TEST_F(UnsettledFileTest, ACompleteLeftoverBesideNoFileStandsInForItOnlyWhereReplacesAreTwoSteps) {
  const bool twoStepReplaces = Platform::fileSystem().replaceCanLeaveNoFile();
  const std::string orphan = TemporaryNameOf("runtime.xml", kDeadProcessId);
  folder().write(orphan, ProfileRuntimeFileBytes("stale"));
  Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  if (twoStepReplaces) {
    EXPECT_STREQ(Store::LoadSelectedProfile(), "stale");
    EXPECT_EQ(folder().read("runtime.xml"), ProfileRuntimeFileBytes("stale"));
  } else {
    EXPECT_EQ(Store::LoadSelectedProfile(), nullptr);
    EXPECT_EQ(folder().read("runtime.xml"), FreshRuntimeFileBytes());
  }
  EXPECT_EQ(folder().entries(), std::vector<std::string>{"runtime.xml"});
}

TEST_F(UnsettledFileTest,
       AKillWhileTheTemporaryIsWrittenLeavesALeftoverTheOpenPassesOverAndRemoves) {
  const std::string orphan = TemporaryNameOf("runtime.xml", kDeadProcessId);
  folder().write(orphan, ProfileRuntimeFileBytes("saved").substr(0, 60));
  Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  EXPECT_EQ(Store::LoadSelectedProfile(), nullptr);
  EXPECT_EQ(folder().read("runtime.xml"), FreshRuntimeFileBytes());
  // The leftover goes with the first store.
  Store::SaveSelectedProfile("p");
  EXPECT_EQ(folder().entries(), std::vector<std::string>{"runtime.xml"});
}

TEST_F(UnsettledFileTest, AFileThatAnotherProcessMakesDuringTheOpensCreateIsReadNotOverwritten) {
  // Another process saves the runtime file just as the fresh document's temporary is made.
  TestSupport::RacingFileSystem racing(
      [&] { folder().write("runtime.xml", ProfileRuntimeFileBytes("theirs")); });
  {
    InstalledFileSystem installed(racing);
    Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  }
  EXPECT_STREQ(Store::LoadSelectedProfile(), "theirs");
  EXPECT_EQ(folder().read("runtime.xml"), ProfileRuntimeFileBytes("theirs"));
  EXPECT_EQ(folder().entries(), std::vector<std::string>{"runtime.xml"});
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
  folder().write("runtime.xml", "<Runtime>");
  TornFileSystem torn(folder(), ProfileRuntimeFileBytes("theirs"));
  {
    InstalledFileSystem installed(torn);
    Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  }
  EXPECT_STREQ(Store::LoadSelectedProfile(), "theirs");
  EXPECT_EQ(folder().read("runtime.xml"), ProfileRuntimeFileBytes("theirs"));
  EXPECT_EQ(folder().read("runtime.xml.bad"), std::nullopt);
}

TEST_F(UnsettledFileTest, AFileThatStaysUnreadableIsKeptAsTheBadCopyAndAFreshOneSaved) {
  folder().write("runtime.xml", "<Runtime><selected_profile value=\"old\"/>");
  Store::OpenRuntimeFile(folder().file("runtime.xml").c_str());
  EXPECT_EQ(folder().read("runtime.xml.bad"), "<Runtime><selected_profile value=\"old\"/>");
  EXPECT_EQ(folder().read("runtime.xml"), FreshRuntimeFileBytes());
}

}  // namespace
}  // namespace StoreTest
