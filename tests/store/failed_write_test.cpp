// A runtime file that cannot be written: the document goes on changing in memory, the file
// keeps its content, and the next store that can write saves everything.
#include <gtest/gtest.h>

#include <string>

#include "faulty_file_system.h"
#include "platform/file_system.h"
#include "runtime_file.h"
#include "store/runtime_store.h"

namespace StoreTest {
namespace {

// A file system on which no file can be created or written.
class ReadOnlyFileSystem : public Platform::FileSystem {
 public:
  Platform::FileHandle createNew(const std::string&, Platform::FileError& error) override {
    error = Platform::FileError::kNoPermission;
    return Platform::kInvalidFile;
  }
  Platform::FileHandle openForWriting(const std::string&, bool,
                                      Platform::FileError& error) override {
    error = Platform::FileError::kNoPermission;
    return Platform::kInvalidFile;
  }
  bool replace(const std::string&, const std::string&, Platform::FileError& error) override {
    error = Platform::FileError::kNoPermission;
    return false;
  }
};

class FailedWriteTest : public ::testing::Test {
 protected:
  void TearDown() override { Store::CloseRuntimeFile(); }
  ReadOnlyFileSystem readOnly_;
  TestFolder folder_;
};

TEST_F(FailedWriteTest, StoresChangeMemoryOnlyUntilTheFileCanBeWrittenAgain) {
  const std::string path = folder_.file("runtime.xml");
  Store::OpenRuntimeFile(path.c_str());
  ASSERT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());

  {
    TestSupport::InstalledFileSystem installed(readOnly_);
    Store::SaveSelectedProfile("p");
    Store::SaveSelectedPeripheral("{A}", "a.tun");
    EXPECT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());
    EXPECT_STREQ(Store::LoadSelectedProfile(), "p");
  }
  Store::SaveSystemID("id");
  EXPECT_EQ(
      folder_.read("runtime.xml"),
      RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"p\"/>", "    <peripheral>",
                        "        <endpoint guid=\"{A}\" tuning_file=\"a.tun\"/>",
                        "    </peripheral>", "    <system_id value=\"id\"/>", "</Runtime>"}));
}

TEST_F(FailedWriteTest, AFreshDocumentThatCannotBeWrittenStaysOpenInMemory) {
  TestSupport::InstalledFileSystem installed(readOnly_);
  const std::string path = folder_.file("runtime.xml");
  Store::OpenRuntimeFile(path.c_str());
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  EXPECT_EQ(Store::RuntimeFilePath(), path);
  EXPECT_EQ(Store::LoadKavixEnable(), 1);
  EXPECT_EQ(folder_.read("runtime.xml"), std::nullopt);
}

}  // namespace
}  // namespace StoreTest
