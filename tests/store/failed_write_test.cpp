// A runtime file that cannot be written: the document goes on changing in memory, the file
// keeps its content, and the next store that can write saves everything.
#include <gtest/gtest.h>

#include <string>

#include "faulty_file_system.h"
#include "platform/file_system.h"
#include "store_fixture.h"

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

class FailedWriteTest : public StoreFileTest {
 protected:
  ReadOnlyFileSystem readOnly_;
};

TEST_F(FailedWriteTest, StoresChangeMemoryOnlyUntilTheFileCanBeWrittenAgain) {
  open();
  ASSERT_EQ(fileBytes(), FreshRuntimeFileBytes());

  {
    TestSupport::InstalledFileSystem installed(readOnly_);
    Store::SaveSelectedProfile("p");
    Store::SaveSelectedPeripheral("{A}", "a.tun");
    EXPECT_EQ(fileBytes(), FreshRuntimeFileBytes());
    EXPECT_STREQ(Store::LoadSelectedProfile(), "p");
  }
  Store::SaveSystemID("id");
  EXPECT_EQ(
      fileBytes(),
      RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"p\"/>", "    <peripheral>",
                        "        <endpoint guid=\"{A}\" tuning_file=\"a.tun\"/>",
                        "    </peripheral>", "    <system_id value=\"id\"/>", "</Runtime>"}));
}

TEST_F(FailedWriteTest, AFreshDocumentThatCannotBeWrittenStaysOpenInMemory) {
  TestSupport::InstalledFileSystem installed(readOnly_);
  open();
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  EXPECT_EQ(Store::RuntimeFilePath(), path());
  EXPECT_EQ(Store::LoadKavixEnable(), 1);
  EXPECT_EQ(fileBytes(), std::nullopt);
}

}  // namespace
}  // namespace StoreTest
