// POSIX file properties that saving keeps: a symbolic link and the file's permission bits.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace StoreTest {
namespace {

using PosixFileTest = HostTest;

TEST_F(PosixFileTest, ASymbolicLinkKeepsPointingAtItsTarget) {
  for (const std::string target : {"target.xml", "sub/target.xml"}) {
    SCOPED_TRACE(target);
    std::filesystem::create_directories(folder().path() / "sub");
    folder().write(target, "<Runtime/>");
    std::filesystem::create_symlink(target, folder().path() / "link.xml");

    open("link.xml");
    api().SaveSelectedProfile("through the link");
    EXPECT_TRUE(std::filesystem::is_symlink(folder().path() / "link.xml"));
    EXPECT_EQ(std::filesystem::read_symlink(folder().path() / "link.xml"), target);
    EXPECT_EQ(fileBytes(target),
              RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"through the link\"/>",
                                "</Runtime>"}));
    api().CloseRuntimeFile();
    std::filesystem::remove(folder().path() / "link.xml");
    std::filesystem::remove(folder().path() / target);
  }
  EXPECT_EQ(folder().entries(), std::vector<std::string>{"sub"});
}

TEST_F(PosixFileTest, TheReplacedFileKeepsItsPermissionBits) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
    SCOPED_TRACE(mode);
    folder().write(kFileName, "<Runtime/>");
    ASSERT_EQ(chmod(folder().file(kFileName).c_str(), mode), 0);
    open();
    api().SaveSystemID("id");
    struct stat status {};
    ASSERT_EQ(stat(folder().file(kFileName).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_EQ(fileBytes(),
              RuntimeFileBytes({"<Runtime>", "    <system_id value=\"id\"/>", "</Runtime>"}));
  }
}

}  // namespace
}  // namespace StoreTest
