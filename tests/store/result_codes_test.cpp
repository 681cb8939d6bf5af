// What KavixGetLastResult and KavixGetLastResultText tell a host after each call, for every
// result that the platform itself produces: the code, a one-line text naming the file, the
// file unchanged wherever nothing was saved, and the next successful store back at
// KAVIX_RESULT_OK.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "store/log_text.h"
#include "write_denial.h"
#ifndef _WIN32
#include "run_as_user.h"
#endif

namespace StoreTest {
namespace {

#ifdef _WIN32
// Drives the runtime's exported functions as a host does and compares the result code and text
// with the file's bytes and with the value a load gives back. A store that cannot reach the disk
// still changes the document in memory, whereas a refused text or an oversized value leaves both
// as they were. The faults are real ones: missing folders, permissions, open handles and process
// limits, with a child process where another user or a process-wide limit is needed. A load is a
// call of its own with its own result, so code and text must be read before it.
constexpr const char* kSeparator = "\\";
#else
constexpr const char* kSeparator = "/";
#endif

class ResultCodesTest : public HostTest {
 protected:
  int result() const { return api().KavixGetLastResult(); }
  std::string text() const {
    const char* line = api().KavixGetLastResultText();
    // Making a std::string from a null pointer is undefined behaviour, so a null text becomes a
    // visible marker, which then fails the search for the path.
    return line == nullptr ? std::string("<null>") : std::string(line);
  }
  // The last call's code is `code`, and its text is one line that names `path` (escaped, as
  // every text about an event is).
  void expectResult(int code, const std::string& path) const {
    // The text is streamed with each mismatch, because it tells why the runtime chose another
    // code.
    EXPECT_EQ(result(), code) << text();
    const std::string line = text();
    // The path is escaped in the same way as the text before the search; a raw path with
    // characters that escaping changes would not be found.
    EXPECT_NE(line.find(Store::Escaped(path)), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  }
  std::string path(const std::string& name = kFileName) const { return folder().file(name); }
};

TEST_F(ResultCodesTest, BeforeAnyCallTheResultIsOkAndTheVersionIsTheHeaders) {
  EXPECT_EQ(result(), KAVIX_RESULT_OK);
  EXPECT_FALSE(text().empty());
  EXPECT_STREQ(api().KavixGetVersion(), KAVIX_RUNTIME_VERSION_STRING);
  // The literal repeats the header's macro on purpose: a new version in the header fails here
  // until this line is changed with it.
  EXPECT_STREQ(api().KavixGetVersion(), "1.2.0");
}

// Every store and load before any open: nothing is written anywhere.
TEST_F(ResultCodesTest, EveryCallWithoutADocumentSaysSo) {
  // The loads also check their answers without a document: the flag reads as 1, its default, and
  // the texts read as null.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"SaveKavixEnable", [&] { api().SaveKavixEnable(0); }},
      {"LoadKavixEnable", [&] { EXPECT_EQ(api().LoadKavixEnable(), 1); }},
      {"SaveSelectedProfile", [&] { api().SaveSelectedProfile("p"); }},
      {"LoadSelectedProfile", [&] { EXPECT_EQ(api().LoadSelectedProfile(), nullptr); }},
      {"SaveSystemID", [&] { api().SaveSystemID("id"); }},
      {"SaveProfileInfo", [&] { api().SaveProfileInfo("t", "e", "a", "v"); }},
      {"LoadProfileInfo", [&] { EXPECT_EQ(api().LoadProfileInfo("t", "e", "a"), nullptr); }},
      {"SaveSelectedPeripheral", [&] { api().SaveSelectedPeripheral("g", "f"); }},
      {"LoadSelectedPeripheral", [&] { EXPECT_EQ(api().LoadSelectedPeripheral("g"), nullptr); }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.first);
    call.second();
    EXPECT_EQ(result(), KAVIX_RESULT_NO_DOCUMENT) << text();
  }
  // None of the stores above may have made a file, since no path had been given yet.
  EXPECT_TRUE(folder().entries().empty());
  api().OpenRuntimeFile(path().c_str());
  expectResult(KAVIX_RESULT_CREATED, path());
  api().SaveSelectedProfile("p");
  expectResult(KAVIX_RESULT_OK, path());
  // Closing succeeds with KAVIX_RESULT_OK and drops the document, so the store after it is back at
  // KAVIX_RESULT_NO_DOCUMENT.
  api().CloseRuntimeFile();
  EXPECT_EQ(result(), KAVIX_RESULT_OK);
  api().SaveSelectedProfile("q");
  EXPECT_EQ(result(), KAVIX_RESULT_NO_DOCUMENT);
}

TEST_F(ResultCodesTest, ARefusedTextChangesNothingAndSaysSo) {
  // Each call, and what its text says after "Refused, nothing changed: ": which argument and
  // why, with names quoted and values never.
  struct Refused {
    const char* name;
    std::function<void()> call;
    // Compared as the beginning of what follows the fixed opening words, so an entry may stop in
    // the middle of a sentence.
    std::string says;
  };
  // One text serves for each null argument, in stores, loads and the open alike; it does not tell
  // which argument was null.
  const char* const nullArgument = "a NULL argument, or a text the runtime file cannot carry";
  // The long element name has 81 bytes, of which the text shows the first 64: the byte 0x01,
  // escaped as \x01, and 63 letters, followed by three dots.
  const std::vector<Refused> calls = {
      {"NULL profile", [&] { api().SaveSelectedProfile(nullptr); }, nullArgument},
      {"both quotes", [&] { api().SaveSelectedProfile("a\"b'c"); },
       "the profile holds both a double quote and an apostrophe"},
      {"NULL system id", [&] { api().SaveSystemID(nullptr); }, nullArgument},
      {"empty element name", [&] { api().SaveProfileInfo("t", "", "a", "v"); },
       "the element name \"\" is empty"},
      {"element name with a space", [&] { api().SaveProfileInfo("t", "eq gain", "a", "v"); },
       "the element name \"eq gain\" holds a space"},
      {"element name with a digit first", [&] { api().SaveProfileInfo("t", "1x", "a", "v"); },
       "the element name \"1x\" does not start with an ASCII letter"},
      {"attribute name with '='", [&] { api().SaveProfileInfo("t", "e", "a=b", "v"); },
       "the attribute name \"a=b\" holds '='"},
      {"value with both quotes", [&] { api().SaveProfileInfo("t", "e", "a", "s\"e'cret"); },
       "the value holds both a double quote and an apostrophe"},
      {"long escaped element name",
       [&] { api().SaveProfileInfo("t", ("\x01" + std::string(80, 'n')).c_str(), "a", "v"); },
       ("the element name \"\\x01" + std::string(63, 'n') + "...\" does not start")},
      {"NULL value", [&] { api().SaveProfileInfo("t", "e", "a", nullptr); }, nullArgument},
      {"NULL tuning file", [&] { api().SaveSelectedPeripheral("g", nullptr); }, nullArgument},
      {"identifier with both quotes", [&] { api().SaveSelectedPeripheral("\"'", "f"); },
       "the endpoint identifier \"\"'\" holds both a double quote and an apostrophe"},
      {"NULL type to a load", [&] { EXPECT_EQ(api().LoadProfileInfo(nullptr, "e", "a"), nullptr); },
       nullArgument},
      {"NULL identifier to a load",
       [&] { EXPECT_EQ(api().LoadSelectedPeripheral(nullptr), nullptr); }, nullArgument},
      {"NULL path", [&] { api().OpenRuntimeFile(nullptr); }, nullArgument},
  };
  openWith(ProfileRuntimeFileBytes("kept"));
  // Taken once before the loop, so a change made by one refused call would also show up in each
  // later round.
  const std::optional<std::string> before = fileBytes();
  for (const Refused& refused : calls) {
    SCOPED_TRACE(refused.name);
    refused.call();
    expectResult(KAVIX_RESULT_REFUSED_TEXT, path());
    const std::string text = Text(api().KavixGetLastResultText()).value_or("");
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with the expected words.
    EXPECT_EQ(text.rfind("Refused, nothing changed: " + refused.says, 0), 0u) << text;
    // One case passes the value s"e'cret; finding its tail here would mean that a stored value had
    // leaked into the text.
    EXPECT_EQ(text.find("cret"), std::string::npos) << text;
    EXPECT_EQ(fileBytes(), before);
  }
  // The last refused call was an open with a null path. The profile still loads, so that open did
  // not close or replace the document already held.
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "kept");
  EXPECT_EQ(result(), KAVIX_RESULT_OK);
  api().SaveSelectedProfile("new");
  expectResult(KAVIX_RESULT_OK, path());
}

TEST_F(ResultCodesTest, ALoadOfASettingNotStoredSaysSo) {
  open();
  // The same three loads run twice, first on a fresh document and then after the stores below,
  // which use the same keys t, e, a and g.
  const std::vector<std::pair<const char*, std::function<const char*()>>> loads = {
      {"profile", [&] { return api().LoadSelectedProfile(); }},
      {"profile info", [&] { return api().LoadProfileInfo("t", "e", "a"); }},
      {"peripheral", [&] { return api().LoadSelectedPeripheral("g"); }},
  };
  for (const auto& load : loads) {
    SCOPED_TRACE(load.first);
    EXPECT_EQ(load.second(), nullptr);
    // A null answer alone could also mean a refused argument or no document; the code tells these
    // apart.
    expectResult(KAVIX_RESULT_NOT_STORED, path());
  }
  api().SaveSelectedProfile("p");
  api().SaveProfileInfo("t", "e", "a", "v");
  api().SaveSelectedPeripheral("g", "f");
  for (const auto& load : loads) {
    SCOPED_TRACE(load.first);
    EXPECT_NE(load.second(), nullptr);
    EXPECT_EQ(result(), KAVIX_RESULT_OK) << text();
  }
  // The flag's default is stored: a successful save, not a missing setting.
  EXPECT_EQ(api().LoadKavixEnable(), 1);
  EXPECT_EQ(result(), KAVIX_RESULT_OK) << text();
}

TEST_F(ResultCodesTest, AMissingFolderKeepsTheDocumentInMemoryUntilItExists) {
  // Built with the platform's own separator, so that the text can be searched for the path just as
  // it was handed over.
  const std::string file = path("later") + kSeparator + kFileName;
  api().OpenRuntimeFile(file.c_str());
  // The open reports a document that lives in memory, and only the store that needs the folder
  // reports the folder as missing.
  expectResult(KAVIX_RESULT_IN_MEMORY, file);
  api().SaveSelectedProfile("p");
  expectResult(KAVIX_RESULT_NO_FOLDER, file);
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "p");
  // The store does not make the missing folder itself.
  EXPECT_FALSE(std::filesystem::exists(fromUtf8(path("later"))));
  std::filesystem::create_directory(fromUtf8(path("later")));
  // No new open is needed: each store tries the path again and writes the whole document held in
  // memory.
  api().SaveSelectedProfile("q");
  expectResult(KAVIX_RESULT_OK, file);
  EXPECT_EQ(fileBytes("later/" + std::string(kFileName)), ProfileRuntimeFileBytes("q"));
}

TEST_F(ResultCodesTest, AFolderAtThePathIsNeitherReadNorSaved) {
  // A folder now has the very name that the runtime file should have.
  std::filesystem::create_directory(fromUtf8(path()));
  open();
  expectResult(KAVIX_RESULT_NOT_A_FILE, path());
  api().SaveSelectedProfile("p");
  expectResult(KAVIX_RESULT_NOT_A_FILE, path());
  EXPECT_TRUE(std::filesystem::is_directory(fromUtf8(path())));
  // std::filesystem::remove throws for a folder that is not empty, so this step also shows that
  // the failed store left nothing inside it.
  std::filesystem::remove(fromUtf8(path()));
  api().SaveSelectedProfile("q");
  expectResult(KAVIX_RESULT_OK, path());
  EXPECT_EQ(fileBytes(), ProfileRuntimeFileBytes("q"));
}

TEST_F(ResultCodesTest, AnEmptyPathLivesInMemoryAndNoStoreIsSaved) {
  api().OpenRuntimeFile("");
  // There is no path for the text to name, so only the code is checked here and after the store.
  EXPECT_EQ(result(), KAVIX_RESULT_IN_MEMORY) << text();
  api().SaveSelectedProfile("p");
  // An empty path gives a code of its own, apart from KAVIX_RESULT_NO_FOLDER for a path whose
  // folder is missing.
  EXPECT_EQ(result(), KAVIX_RESULT_NO_FILE) << text();
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "p");
}

TEST_F(ResultCodesTest, AnUnreadableFileIsKeptAsideAndAFreshOneSaved) {
  const std::string garbage = "not a runtime file";
  openWith(garbage);
  expectResult(KAVIX_RESULT_KEPT_BAD, path());
  // The copy has the garbage itself, while the runtime file already holds a fresh document before
  // any store is made.
  EXPECT_EQ(fileBytes(std::string(kFileName) + ".bad"), garbage);
  EXPECT_EQ(fileBytes(), FreshRuntimeFileBytes());
}

// The open parses a file's bytes in place, ending values and texts with NULs and leaving out
// the CR of each CR LF pair; the copy it keeps of a file it cannot take is still the file as
// it stood, byte for byte.
TEST_F(ResultCodesTest, TheKeptCopyOfAnUnreadableFileIsItsBytesAsTheyStood) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  // The first case stops in the middle of an attribute, after line breaks in values of both quote
  // styles and in text. The second is well-formed and fails only by the name of its root.
  const Case cases[] = {
      {"torn after values and texts with CR LF",
       "<Runtime>\r\n    <profile type=\"a\r\nb\" x='q\r\n'>some\r\ntext\r\n"
       "</profile>\r\n    <peripheral>\r\n        <endpoint guid=\"{1}\" tuning_file="},
      {"another root", "<Other v=\"a\r\nb\">t\r\nx<c w='1'/></Other>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Drops the copy of the round before, so that an old copy cannot pass for a new one. In the
    // first round there is nothing to remove, which is not an error for remove.
    std::filesystem::remove(folder().filePath(std::string(kFileName) + ".bad"));
    openWith(c.bytes);
    expectResult(KAVIX_RESULT_KEPT_BAD, path());
    EXPECT_EQ(fileBytes(std::string(kFileName) + ".bad"), c.bytes);
    EXPECT_EQ(fileBytes(), FreshRuntimeFileBytes());
  }
}

TEST_F(ResultCodesTest, AFileThatMayNotBeWrittenSaysNoPermission) {
  folder().write(kFileName, ProfileRuntimeFileBytes("old"));
  const std::string file = path();
  const RuntimeApi& runtime = api();
  // The action folds its checks into one bool, which comes back as kActionSucceeded when all of
  // them hold.
  const DenialResult denied = RunWithWriteDenied(folder(), kFileName, [&] {
    runtime.OpenRuntimeFile(file.c_str());
    // The file may still be read, so the open must succeed; otherwise the refusal below would not
    // be about the write.
    if (runtime.KavixGetLastResult() != KAVIX_RESULT_OK) return false;
    runtime.SaveSelectedProfile("new");
    // Code and text are taken before the load at the end of the condition, because that load sets
    // a result of its own. The load must give "new": memory took the value although the file did
    // not.
    const std::string line = runtime.KavixGetLastResultText();
    return runtime.KavixGetLastResult() == KAVIX_RESULT_NO_PERMISSION &&
           line.find(Store::Escaped(file)) != std::string::npos &&
           Text(runtime.LoadSelectedProfile()) == std::optional<std::string>("new");
  });
  // These two outcomes mean that the denial could not be set up or did not take hold, in which
  // case the action's own answer says nothing about the runtime.
  ASSERT_NE(denied, DenialResult::kSetupFailed);
  ASSERT_NE(denied, DenialResult::kNotDenied);
  EXPECT_EQ(denied, DenialResult::kActionSucceeded);
  EXPECT_EQ(fileBytes(), ProfileRuntimeFileBytes("old"));
  // Writable again: the next store saves and says so.
  std::filesystem::permissions(fromUtf8(file), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  // Opening again reads "old" from the file, so the store that follows does not lean on what the
  // denied run left in memory.
  open();
  api().SaveSelectedProfile("new");
  expectResult(KAVIX_RESULT_OK, file);
  EXPECT_EQ(fileBytes(), ProfileRuntimeFileBytes("new"));
}

TEST_F(ResultCodesTest, AnUnreadableFileThatCannotBeKeptAsideStaysUntilTheFirstStore) {
  const std::string garbage = "not a runtime file";
  // A folder under the copy's name makes the copy impossible, whatever rights the user has.
  std::filesystem::create_directory(fromUtf8(path(std::string(kFileName) + ".bad")));
  openWith(garbage);
  expectResult(KAVIX_RESULT_UNREADABLE_KEPT, path());
  // With no copy made, the file is the only place where these bytes exist, so the open must not
  // write over it.
  EXPECT_EQ(fileBytes(), garbage);
  api().SaveSelectedProfile("p");
  expectResult(KAVIX_RESULT_OK, path());
  // The first store does replace the unreadable bytes, and they are gone from then on.
  EXPECT_EQ(fileBytes(), ProfileRuntimeFileBytes("p"));
}

TEST_F(ResultCodesTest, AStoreThatCouldPassTheSizeLimitIsRefused) {
  openWith(ProfileRuntimeFileBytes("kept"));
  // Each line feed is written as CR LF: half the limit's worth of them passes it.
  const std::string huge(KAVIX_RUNTIME_MAX_FILE_BYTES / 2 + 1, '\n');
  // Before the line feeds are doubled, the text is only about half the limit, so a check of its
  // raw length would let it through.
  api().SaveSelectedProfile(huge.c_str());
  expectResult(KAVIX_RESULT_TOO_LARGE, path());
  EXPECT_EQ(fileBytes(), ProfileRuntimeFileBytes("kept"));
  // Unlike a save that fails on disk, this refusal comes before the document changes, so the old
  // value is still there to load.
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "kept");
  api().SaveSelectedProfile("small");
  expectResult(KAVIX_RESULT_OK, path());
}

// A file that cannot be replaced is written where it stands: on POSIX in a folder the host
// may not write (no temporary can be made there), on Windows while another program holds the
// file open without delete sharing (as fopen does).
TEST_F(ResultCodesTest, ASaveWrittenInPlaceSaysSo) {
  folder().write(kFileName, ProfileRuntimeFileBytes("old"));
  const std::string file = path();
  const RuntimeApi& runtime = api();
  // Runs in this process on Windows and in a child process elsewhere. A failed expectation in a
  // child would not reach the parent, so the lambda prints what it saw and answers with a bool.
  const auto openAndStore = [&] {
    runtime.OpenRuntimeFile(file.c_str());
    // The open must be plain KAVIX_RESULT_OK, so that the code seen later can come only from the
    // store.
    if (runtime.KavixGetLastResult() != KAVIX_RESULT_OK) return false;
    runtime.SaveSelectedProfile("new");
    const std::string line = runtime.KavixGetLastResultText();
    if (runtime.KavixGetLastResult() != KAVIX_RESULT_SAVED_IN_PLACE ||
        line.find(Store::Escaped(file)) == std::string::npos) {
      std::cerr << runtime.KavixGetLastResult() << " " << line << "\n";
      return false;
    }
    return true;
  };
#ifdef _WIN32
  // Sharing without FILE_SHARE_DELETE keeps the file from being replaced, while FILE_SHARE_WRITE
  // still lets the store write into it.
  const HANDLE holder = CreateFileW(fromUtf8(file).wstring().c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const bool inPlace = openAndStore();
  CloseHandle(holder);
  EXPECT_TRUE(inPlace);
#else
  // Both giving the file to another user and acting as that user need root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  // The folder stays root's: with 0755 the host user can enter it but cannot make a temporary file
  // there.
  ASSERT_EQ(chmod(folder().path().c_str(), 0755), 0);
  // Owning the file lets the host user write into it where it stands, which is the one way left.
  ASSERT_EQ(chown(file.c_str(), TestSupport::kHostUser.uid, TestSupport::kHostUser.gid), 0);
  EXPECT_EQ(TestSupport::RunInChild(openAndStore, TestSupport::kHostUser),
            TestSupport::ChildResult::kSucceeded);
#endif
  EXPECT_EQ(fileBytes(), ProfileRuntimeFileBytes("new"));
  // Neither a temporary nor a ".bad" copy may remain beside the file.
  EXPECT_EQ(folder().entries(), std::vector<std::string>{kFileName});
}

#ifndef _WIN32
// A file that may not be read is not read: the open says why, with the system's own text, and
// the file stays as it is.
TEST_F(ResultCodesTest, AFileThatMayNotBeReadSaysNoPermission) {
  // Root can read a file whatever its mode, so the refusal shows only when the open runs as
  // another user.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  folder().write(kFileName, ProfileRuntimeFileBytes("secret"));
  // With 0600 and root as owner, the host user has no right to read the file.
  ASSERT_EQ(chmod(path().c_str(), 0600), 0);
  // The folder must stay open to the host user, so that the refusal comes from the file and not
  // from the way to it.
  ASSERT_EQ(chmod(folder().path().c_str(), 0755), 0);
  const std::string file = path();
  const RuntimeApi& runtime = api();
  const TestSupport::ChildResult child = TestSupport::RunInChild(
      [&] {
        runtime.OpenRuntimeFile(file.c_str());
        const std::string line = runtime.KavixGetLastResultText();
        if (runtime.KavixGetLastResult() != KAVIX_RESULT_NO_PERMISSION ||
            line.find(Store::Escaped(file)) == std::string::npos ||
            line.find(std::strerror(EACCES)) == std::string::npos) {
          std::cerr << runtime.KavixGetLastResult() << " " << line << "\n";
          return false;
        }
        // None of the file's content may reach the host: the load finds no profile.
        return runtime.LoadSelectedProfile() == nullptr;
      },
      TestSupport::kHostUser);
  EXPECT_EQ(child, TestSupport::ChildResult::kSucceeded);
  // Read back by the parent, which as root may still read the file.
  EXPECT_EQ(fileBytes(), ProfileRuntimeFileBytes("secret"));
}

// The process's file size limit (RLIMIT_FSIZE) below the new content: the write fails with
// EFBIG (SIGXFSZ ignored, as a host that sets such a limit does), the old file stays whole.
TEST_F(ResultCodesTest, TheProcesssFileSizeLimitSaysSo) {
  folder().write(kFileName, ProfileRuntimeFileBytes("old"));
  const std::string file = path();
  const RuntimeApi& runtime = api();
  std::string seen;
  // setrlimit holds for the whole process, so it is set in a child and the other tests keep their
  // own limits.
  const TestSupport::ChildResult child = TestSupport::RunInChild([&] {
    runtime.OpenRuntimeFile(file.c_str());
    // At its default action the signal would end the child during the write, before the store
    // could report anything.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both 512 bytes: a profile of 4096 letters passes it, while the
    // document with "small" fits.
    const struct rlimit limit = {512, 512};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    runtime.SaveSelectedProfile(std::string(4096, 'n').c_str());
    const std::string line = runtime.KavixGetLastResultText();
    if (runtime.KavixGetLastResult() != KAVIX_RESULT_FILE_SIZE_LIMIT ||
        line.find(Store::Escaped(file)) == std::string::npos) {
      std::cerr << runtime.KavixGetLastResult() << " " << line << "\n";
      return false;
    }
    // Within the limit again: saved.
    runtime.SaveSelectedProfile("small");
    return runtime.KavixGetLastResult() == KAVIX_RESULT_OK;
  });
  EXPECT_EQ(child, TestSupport::ChildResult::kSucceeded);
  // The second store was made with the limit still in force, so the long value must have left the
  // document.
  EXPECT_EQ(fileBytes(), ProfileRuntimeFileBytes("small"));
}
#endif

}  // namespace
}  // namespace StoreTest
