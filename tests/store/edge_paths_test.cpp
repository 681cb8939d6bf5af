// Paths as hosts hand them over: relative to a current folder that later changes, file names
// near the file system's limit, and (on Linux) names whose bytes are not UTF-8. Every save of
// an open file goes to the one file that the open read, in one step, and the next open reads
// it back.
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace StoreTest {
namespace {

namespace fs = std::filesystem;

using EdgePathsTest = HostTest;

// Puts the current folder back when the test ends.
class CurrentFolderGuard {
 public:
  CurrentFolderGuard() : saved_(fs::current_path()) {}
  ~CurrentFolderGuard() {
    std::error_code ignored;
    fs::current_path(saved_, ignored);
  }
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

 private:
  fs::path saved_;
};

// A host opens a relative path, then changes its current folder (file dialogs do): its saves
// still go to the file it opened.
TEST_F(EdgePathsTest, ARelativePathNamesTheFileOfTheOpenAfterTheFolderChanges) {
  CurrentFolderGuard guard;
  fs::create_directory(folder().filePath("first"));
  fs::create_directory(folder().filePath("second"));
  fs::current_path(folder().filePath("first"));
  api().OpenRuntimeFile(kFileName);
  api().SaveSelectedProfile("before");

  fs::current_path(folder().filePath("second"));
  api().SaveSelectedProfile("after");
  api().SaveSystemID("id");

  EXPECT_TRUE(fs::is_empty(folder().filePath("second")))
      << "a save made a new file in the new current folder";
  EXPECT_EQ(fileBytes("first/runtime.xml"),
            RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"after\"/>",
                              "    <system_id value=\"id\"/>", "</Runtime>"}));
  api().CloseRuntimeFile();
  api().OpenRuntimeFile(folder().file("first/runtime.xml").c_str());
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "after");
}

#ifndef _WIN32
// "設" repeated: three bytes of UTF-8 each, one character.
std::string Cjk(int characters) {
  std::string text;
  for (int i = 0; i < characters; ++i) text += "\xE8\xA8\xAD";
  return text;
}

// The whole content of an open descriptor, read from its start.
std::string ReadWhole(int fd) {
  std::string bytes;
  char chunk[4096];
  off_t offset = 0;
  ssize_t got = 0;
  while ((got = ::pread(fd, chunk, sizeof chunk, offset)) > 0) {
    bytes.append(chunk, static_cast<std::size_t>(got));
    offset += got;
  }
  return bytes;
}

// Names too long for the name plus a temporary suffix still save in one step: a reader that
// holds the old file keeps reading the old document, whole.
TEST_F(EdgePathsTest, ALongFileNameIsStillSavedInOneStep) {
  const std::vector<std::string> names = {
      Cjk(76) + ".xml",               // 232 bytes
      Cjk(83) + "ab.xml",             // 255 bytes, the longest name there is
      std::string(251, 'r') + ".xml"  // 255 bytes
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    open(name);
    api().SaveSelectedProfile("first");
    const std::optional<std::string> first = fileBytes(name);
    ASSERT_TRUE(first.has_value());
    const int reader = ::open(folder().file(name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    api().SaveSelectedProfile("second");

    EXPECT_EQ(ReadWhole(reader), *first) << "the save wrote the file in place";
    ::close(reader);
    EXPECT_EQ(
        fileBytes(name),
        RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"second\"/>", "</Runtime>"}));
    EXPECT_EQ(folder().entries(), std::vector<std::string>{name});
    api().CloseRuntimeFile();
    fs::remove(folder().filePath(name));
  }
}

// Two unreadable files whose long names share all but their last bytes each keep their own
// rejected copy, whatever the copy's name must be shortened to, through the first store.
TEST_F(EdgePathsTest, UnreadableFilesWithLongNamesEachKeepTheirOwnCopy) {
  const std::string first = Cjk(83) + "ab.xml";  // 255 bytes
  const std::string second = Cjk(83) + "cd.xml";
  const std::string firstBytes = "the first file's unreadable bytes";
  const std::string secondBytes = "the second file's unreadable bytes";
  folder().write(first, firstBytes);
  folder().write(second, secondBytes);

  open(first);
  api().SaveSelectedProfile("one");
  open(second);
  api().SaveSelectedProfile("two");
  api().CloseRuntimeFile();

  int firstCopies = 0;
  int secondCopies = 0;
  for (const std::string& entry : folder().entries()) {
    const std::optional<std::string> bytes = folder().read(entry);
    if (bytes == firstBytes) ++firstCopies;
    if (bytes == secondBytes) ++secondCopies;
  }
  EXPECT_EQ(firstCopies, 1) << "the first file's bytes are lost";
  EXPECT_EQ(secondCopies, 1) << "the second file's bytes are lost";
  EXPECT_EQ(folder().entries().size(), 4u);
}

// A Linux host may have bytes in a path that are no UTF-8; the name they spell is read back by
// the next open, with every setting the saves wrote into it.
TEST_F(EdgePathsTest, APathThatIsNotUtf8IsReadBackByTheNextOpen) {
  struct Case {
    const char* what;
    std::string folderName;  // empty for the test folder itself
    std::string fileName;
  };
  const std::vector<Case> cases = {
      {"a Latin-1 file name", "", "r\xE9glages.xml"},
      {"a Latin-1 folder name",
       "donn\xE9"
       "es",
       kFileName},
      {"a lone continuation byte", "", "runtime\x80.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.folderName.empty() ? c.fileName : c.folderName + "/" + c.fileName;
    if (!c.folderName.empty()) {
      ASSERT_TRUE(fs::create_directory(folder().filePath(c.folderName)));
    }
    open(name);
    api().SaveSelectedProfile("kept");
    api().SaveSystemID("id");
    const std::string saved =
        RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"kept\"/>",
                          "    <system_id value=\"id\"/>", "</Runtime>"});
    EXPECT_EQ(fileBytes(name), saved);

    reloadLibrary();
    open(name);
    EXPECT_EQ(Text(api().LoadSelectedProfile()), "kept");
    api().SaveKavixEnable(0);
    api().CloseRuntimeFile();
    EXPECT_EQ(fileBytes(name),
              RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"kept\"/>",
                                "    <system_id value=\"id\"/>", "    <kavix_enabled value=\"0\"/>",
                                "</Runtime>"}));
    EXPECT_EQ(folder().entries().size(), 1u);
    fs::remove_all(folder().filePath(c.folderName.empty() ? c.fileName : c.folderName));
  }
}
#endif

}  // namespace
}  // namespace StoreTest
