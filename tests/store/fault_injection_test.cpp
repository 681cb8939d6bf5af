// Each file operation of a store and of an open fails in turn, once or every time. The host
// never sees a failure, the document in memory goes on answering, and no stored setting is
// lost from disk: the runtime file holds the old or the new document, and the bytes of a
// file that could not be read survive at its path or in its ".bad" copy.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "runtime_file.h"
#include "store/runtime_store.h"

namespace StoreTest {
namespace {

using TestSupport::FaultyFileSystem;
using TestSupport::FileOperation;
using TestSupport::InstalledFileSystem;

const FileOperation kAllOperations[] = {FileOperation::kOpenToRead, FileOperation::kCreateNew,
                                        FileOperation::kWrite,      FileOperation::kFlush,
                                        FileOperation::kClose,      FileOperation::kReplace,
                                        FileOperation::kSyncFolder, FileOperation::kOpenForWriting};

std::string Describe(FileOperation operation, bool persistent) {
  return std::string(TestSupport::NameOf(operation)) + (persistent ? " every time" : " once");
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  void TearDown() override { Store::CloseRuntimeFile(); }
};

TEST_F(FaultInjectionTest, AStoreKeepsTheOldOrTheNewDocument) {
  int faults = 0, keptOld = 0, wroteNew = 0;
  for (FileOperation operation : kAllOperations) {
    for (bool persistent : {false, true}) {
      SCOPED_TRACE(Describe(operation, persistent));
      TestFolder folder;
      const std::string path = folder.file("runtime.xml");
      folder.write("runtime.xml", ProfileRuntimeFileBytes("old"));
      Store::OpenRuntimeFile(path.c_str());

      FaultyFileSystem faulty({operation}, persistent);
      {
        InstalledFileSystem installed(faulty);
        Store::SaveSelectedProfile("new");
        EXPECT_STREQ(Store::LoadSelectedProfile(), "new");
      }
      const std::optional<std::string> bytes = folder.read("runtime.xml");
      ASSERT_TRUE(bytes == ProfileRuntimeFileBytes("old") ||
                  bytes == ProfileRuntimeFileBytes("new"));
      EXPECT_EQ(folder.entries(), std::vector<std::string>{"runtime.xml"});
      faults += faulty.injected();
      (bytes == ProfileRuntimeFileBytes("new") ? wroteNew : keptOld) += 1;

      // With the platform well again, the next store saves everything.
      Store::SaveSystemID("id");
      Store::CloseRuntimeFile();
      Store::OpenRuntimeFile(path.c_str());
      EXPECT_STREQ(Store::LoadSelectedProfile(), "new");
    }
  }
  std::cout << "store faults: " << faults << " injected, " << wroteNew << " stores saved, "
            << keptOld << " kept the old file\n";
}

TEST_F(FaultInjectionTest, AnOpenNeverLosesTheFileItCouldNotRead) {
  const std::string unreadable = "<Runtime><selected_profile value=\"old\"/>";
  int faults = 0;
  for (FileOperation operation : kAllOperations) {
    for (bool persistent : {false, true}) {
      for (const std::string& content : {ProfileRuntimeFileBytes("old"), unreadable}) {
        SCOPED_TRACE(Describe(operation, persistent) +
                     (content == unreadable ? ", unreadable file" : ", runtime file"));
        TestFolder folder;
        const std::string path = folder.file("runtime.xml");
        folder.write("runtime.xml", content);

        FaultyFileSystem faulty({operation}, persistent);
        {
          InstalledFileSystem installed(faulty);
          Store::OpenRuntimeFile(path.c_str());
        }
        ASSERT_NE(Store::RuntimeRoot(), nullptr);
        faults += faulty.injected();
        const bool keptInPlace = folder.read("runtime.xml") == content;
        const bool keptAside = folder.read("runtime.xml.bad") == content;
        EXPECT_TRUE(keptInPlace || keptAside);
        if (content != unreadable) {
          EXPECT_TRUE(keptInPlace);
          // A file that could not be read is not replaced by the open: reading it again
          // finds every setting.
          Store::OpenRuntimeFile(path.c_str());
          EXPECT_STREQ(Store::LoadSelectedProfile(), "old");
        }
      }
    }
  }
  std::cout << "open faults: " << faults << " injected, no file lost\n";
}

TEST_F(FaultInjectionTest, AMissingFileGetsAFreshDocumentOnceItCanBeWritten) {
  for (FileOperation operation : kAllOperations) {
    SCOPED_TRACE(Describe(operation, true));
    TestFolder folder;
    const std::string path = folder.file("runtime.xml");
    FaultyFileSystem faulty({operation}, true);
    {
      InstalledFileSystem installed(faulty);
      Store::OpenRuntimeFile(path.c_str());
      ASSERT_NE(Store::RuntimeRoot(), nullptr);
      const std::optional<std::string> bytes = folder.read("runtime.xml");
      EXPECT_TRUE(!bytes || bytes == FreshRuntimeFileBytes());
    }
    Store::SaveSelectedProfile("p");
    EXPECT_EQ(folder.read("runtime.xml"), ProfileRuntimeFileBytes("p"));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"runtime.xml"});
  }
}

}  // namespace
}  // namespace StoreTest
