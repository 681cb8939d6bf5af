// What stands at the runtime path or at its rejected copy's name when it is no ordinary
// file of a reasonable size: a FIFO, fed or not, a link to one, a device, a huge sparse file.
// Such a file is never read, replaced or written; the open returns at once and the stores
// keep the settings in memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "edge_files.h"
#include "host_fixture.h"
#include "protocol_fixture.h"
#include "read_failure.h"
#include "run_as_user.h"
#include "store/runtime_store.h"

namespace StoreTest {

using TestSupport::ChildResult;
using TestSupport::RunInChild;

namespace {

namespace fs = std::filesystem;

using EdgeSpecialFilesTest = HostTest;

// Bytes that a writer keeps waiting in a FIFO: a sound open never takes them.
const std::string kPendingBytes(1000, 'f');

// Holds a FIFO open for reading and writing (which never blocks), so that a reader finds a
// writer and a writer finds a reader.
class FifoHolder {
 public:
  explicit FifoHolder(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
  ~FifoHolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  FifoHolder(const FifoHolder&) = delete;
  FifoHolder& operator=(const FifoHolder&) = delete;
  bool feed(const std::string& bytes) const {
    return fd_ >= 0 &&
           ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // Everything waiting in the FIFO now.
  std::string drain() const {
    std::string bytes;
    char chunk[4096];
    ssize_t got = 0;
    while (fd_ >= 0 && (got = ::read(fd_, chunk, sizeof chunk)) > 0) {
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
  }

 private:
  int fd_;
};

// A host that opens the path and stores, in a child that is stopped if it hangs; succeeds
// when the open returned and the stores kept the setting in memory.
// Opens and stores in a child; succeeds when the document answers and the open and the last
// store had the results given.
ChildResult OpenAndStore(const RuntimeApi& api, const std::string& path, int openResult,
                         int storeResult) {
  return RunInChild([&] {
    api.OpenRuntimeFile(path.c_str());
    const int opened = api.KavixGetLastResult();
    api.SaveSelectedProfile("in memory");
    api.SaveSystemID("id");
    const int stored = api.KavixGetLastResult();
    if (opened != openResult || stored != storeResult) {
      std::cerr << "open " << opened << ", store " << stored << ": " << api.KavixGetLastResultText()
                << "\n";
      return false;
    }
    return Text(api.LoadSelectedProfile()) == "in memory";
  });
}

TEST_F(EdgeSpecialFilesTest, AFifoAtTheRuntimePathIsNeverOpenedForReading) {
  const std::string path = folder().file(kFileName);
  fs::create_directories(folder().path() / "pipes");
  const std::string elsewhere = folder().file("pipes/fifo");
  ASSERT_EQ(::mkfifo(elsewhere.c_str(), 0600), 0);

  struct Case {
    const char* what;
    bool fed;  // a writer holds it with bytes waiting
    bool throughLink;
  };
  const std::vector<Case> cases = {
      {"a FIFO that nobody writes", false, false},
      {"a FIFO that a writer keeps fed", true, false},
      {"a link to a FIFO", false, true},
      {"a link to a FIFO that a writer keeps fed", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fifo = c.throughLink ? elsewhere : path;
    if (c.throughLink) {
      ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    } else {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    {
      std::unique_ptr<FifoHolder> writer;
      if (c.fed) {
        writer = std::make_unique<FifoHolder>(fifo);
        ASSERT_TRUE(writer->feed(kPendingBytes));
      }

      EXPECT_EQ(OpenAndStore(api(), path, KAVIX_RESULT_NOT_A_FILE, KAVIX_RESULT_NOT_A_FILE),
                ChildResult::kSucceeded);

      if (c.fed) {
        EXPECT_EQ(writer->drain(), kPendingBytes) << "the open read the FIFO";
      }
    }
    EXPECT_EQ(StatusOf(path).type, c.throughLink ? S_IFLNK : S_IFIFO);
    EXPECT_EQ(StatusOf(elsewhere).type, S_IFIFO);
    EXPECT_EQ(folder().entries(), (std::vector<std::string>{"pipes", kFileName}));
    fs::remove(path);
  }
}

TEST_F(EdgeSpecialFilesTest, ADeviceAtTheRuntimePathIsNeverReadNorReplaced) {
  const std::string path = folder().file(kFileName);
  // A device that reads as empty and swallows writes, like /dev/null (1, 3).
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device can be made in the test folder: " << std::strerror(errno);
  }
  EXPECT_EQ(OpenAndStore(api(), path, KAVIX_RESULT_NOT_A_FILE, KAVIX_RESULT_NOT_A_FILE),
            ChildResult::kSucceeded);
  EXPECT_EQ(StatusOf(path).type, S_IFCHR);
  EXPECT_EQ(folder().entries(), std::vector<std::string>{kFileName});
}

// A FIFO at the rejected copy's name is not written into nor replaced by the copy.
TEST_F(EdgeSpecialFilesTest, AFifoAtTheRejectedCopysNameIsNeverWrittenNorReplaced) {
  const std::string rejected = folder().file(std::string(kFileName) + ".bad");
  folder().write(kFileName, "no runtime document");
  ASSERT_EQ(::mkfifo(rejected.c_str(), 0600), 0);
  {
    FifoHolder reader(rejected);
    // No copy: the file stays until the first store, which saves over it.
    EXPECT_EQ(OpenAndStore(api(), folder().file(kFileName), KAVIX_RESULT_UNREADABLE_KEPT,
                           KAVIX_RESULT_OK),
              ChildResult::kSucceeded);
    EXPECT_EQ(reader.drain(), "") << "the copy was written into the FIFO";
  }
  EXPECT_EQ(StatusOf(rejected).type, S_IFIFO);
}

// A runtime file is at most a few megabytes; a file past the library's read limit (a sparse
// one costs its maker no disk space) is neither read nor copied nor replaced, and the stores
// keep the settings in memory.
TEST_F(EdgeSpecialFilesTest, AHugeSparseFileIsNeitherReadNorCopiedNorReplaced) {
  constexpr off_t kHugeSize = (off_t{1} << 30) + 1;  // past any sound read limit
  const std::string path = folder().file(kFileName);
  folder().write(kFileName, "<Runtime>");
  ASSERT_EQ(::truncate(path.c_str(), kHugeSize), 0);
  const EntryStatus before = StatusOf(path);

  api().OpenRuntimeFile(path.c_str());
  EXPECT_EQ(api().KavixGetLastResult(), KAVIX_RESULT_TOO_LARGE) << api().KavixGetLastResultText();
  api().SaveSelectedProfile("in memory");
  EXPECT_EQ(api().KavixGetLastResult(), KAVIX_RESULT_TOO_LARGE) << api().KavixGetLastResultText();
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "in memory");
  api().CloseRuntimeFile();

  const EntryStatus after = StatusOf(path);
  EXPECT_EQ(after.inode, before.inode) << "the huge file was replaced";
  EXPECT_EQ(after.size, kHugeSize);
  EXPECT_EQ(after.blocks, before.blocks);
  EXPECT_EQ(folder().entries(), std::vector<std::string>{kFileName})
      << "a copy of the huge file was made";
}

// One level down: the store's protocol in this process.
const std::string kUnreadable = "<Runtime><selected_profile value=\"old\"/>";

// A FIFO at the runtime path or at the .bad name is never opened for reading or writing (an
// open would block forever or read without end): the open returns at once.
TEST_F(ProtocolEdgeTest, AFifoAtTheRuntimePathOrTheBadNameIsNeverWaitedForNorWritten) {
  ASSERT_EQ(::mkfifo(Path("runtime.xml").c_str(), 0600), 0);
  Store::OpenRuntimeFile(Path("runtime.xml").c_str());
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  Store::SaveSelectedProfile("p");
  EXPECT_STREQ(Store::LoadSelectedProfile(), "p");
  EXPECT_EQ(StatusOf(Path("runtime.xml")).type, mode_t{S_IFIFO});
  EXPECT_EQ(StoreTest::ReadFailureOf(Path("runtime.xml")), Store::ReadFailure::kNotRegularFile);
  Store::CloseRuntimeFile();

  TestFolder other;
  other.write("runtime.xml", kUnreadable);
  ASSERT_EQ(::mkfifo(other.file("runtime.xml.bad").c_str(), 0600), 0);
  Store::OpenRuntimeFile(other.file("runtime.xml").c_str());
  ASSERT_NE(Store::RuntimeRoot(), nullptr);
  EXPECT_EQ(StatusOf(other.file("runtime.xml.bad")).type, mode_t{S_IFIFO});
  EXPECT_EQ(other.read("runtime.xml"), kUnreadable);  // left as it was until the first store
}

}  // namespace
}  // namespace StoreTest
