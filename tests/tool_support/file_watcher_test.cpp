// The file watcher, by notification and by polling: a save by the library's durable replace
// is one notification, a missing file is waited for, other files of the folder are not
// reported. Waits are bounded; no test asserts how long anything took.
#include "tools/file_watcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/protocol/runtime_file_protocol.h"
#include "test_folder.h"

namespace {

using Tool::FileWatcher;
using Wait = FileWatcher::Wait;

// Long enough for any notification to arrive on a loaded machine.
constexpr int kGenerousMilliseconds = 60 * 1000;
// How long a test looks for a notification that must not come: several polling intervals.
constexpr int kQuietMilliseconds = 4 * FileWatcher::kPollMilliseconds;

class FileWatcherTest : public ::testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<FileWatcher> Watch(const std::string& name) {
    std::string reason;
    auto watcher = FileWatcher::create(folder.file(name), GetParam(), reason);
    // Polling is chosen only when asked for here: the test folder is on a local disk.
    EXPECT_EQ(reason.empty(), !GetParam()) << reason;
    return watcher;
  }

  TestSupport::TestFolder folder;
};

TEST_P(FileWatcherTest, ASaveThatReplacesTheFileIsOneNotification) {
  folder.write("runtime.xml", "<Runtime/>");
  auto watcher = Watch("runtime.xml");
  ASSERT_TRUE(Store::SaveFile(folder.file("runtime.xml"), "<Runtime><a/></Runtime>").saved());
  EXPECT_EQ(watcher->wait(kGenerousMilliseconds), Wait::kChanged);
  // The steps of that save were all taken in by the one notification.
  EXPECT_EQ(watcher->wait(kQuietMilliseconds), Wait::kTimedOut);

  ASSERT_TRUE(Store::SaveFile(folder.file("runtime.xml"), "<Runtime><b/></Runtime>").saved());
  EXPECT_EQ(watcher->wait(kGenerousMilliseconds), Wait::kChanged);
}

TEST_P(FileWatcherTest, AMissingFileIsWaitedForAndItsDeletionReported) {
  auto watcher = Watch("runtime.xml");
  EXPECT_EQ(watcher->wait(0), Wait::kTimedOut);
  folder.write("runtime.xml", "<Runtime/>");
  EXPECT_EQ(watcher->wait(kGenerousMilliseconds), Wait::kChanged);
  std::filesystem::remove(folder.filePath("runtime.xml"));
  EXPECT_EQ(watcher->wait(kGenerousMilliseconds), Wait::kChanged);
}

TEST_P(FileWatcherTest, OtherFilesOfTheFolderAreNotReported) {
  folder.write("runtime.xml", "<Runtime/>");
  auto watcher = Watch("runtime.xml");
  ASSERT_TRUE(Store::SaveFile(folder.file("other.xml"), "<Runtime/>").saved());
  folder.write("runtime.xml.bad", "x");
  EXPECT_EQ(watcher->wait(kQuietMilliseconds), Wait::kTimedOut);
}

INSTANTIATE_TEST_SUITE_P(NotificationAndPolling, FileWatcherTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& polling) {
                           return std::string(polling.param ? "Polling" : "Notification");
                         });

}  // namespace
