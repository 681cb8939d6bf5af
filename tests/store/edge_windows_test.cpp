// Windows hosts at the edges: a reader that holds the runtime file open the usual way (the C
// runtime's fopen shares no deletion, so no save can replace the file), paths handed over in
// the code page of the narrow file functions instead of UTF-8, and complete documents that
// someone else could have left at a temporary's name. Then the same edges one level down, at
// the store's protocol in this process: a path in the narrow code page, a reader without
// delete sharing, long paths and names, and a reparse point at a made name.
#ifdef _WIN32

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "host_fixture.h"
#include "platform/file_system.h"
#include "protocol_fixture.h"
#include "read_failure.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "test_folder.h"
#include "win32_access.h"

namespace StoreTest {
namespace {

using EdgeWindowsTest = HostTest;

constexpr char kWholeEnd[] = "</Runtime>\r\n";

// Whether `bytes` are a whole runtime document as the library writes them.
bool IsWhole(const std::string& bytes) {
  const std::string declaration = RuntimeFileBytes({});
  const std::string end = kWholeEnd;
  return bytes.size() >= declaration.size() + end.size() &&
         bytes.compare(0, declaration.size(), declaration) == 0 &&
         bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

// Reads the whole file the way most Windows programs do: fopen, no delete sharing. False
// when it cannot be opened.
bool ReadWithFopen(const std::wstring& path, std::string& bytes) {
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return false;
  bytes.clear();
  char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  std::fclose(file);
  return true;
}

// The runtime worker (a host program built beside the tests) storing settings in a loop:
// "runtime_worker store-loop PATH FIRST". Its output goes nowhere.
class SavingHost {
 public:
  SavingHost(const std::wstring& path, int first) {
    std::wstring program(MAX_PATH, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, &program[0], static_cast<DWORD>(program.size()));
    if (length == 0 || length >= program.size()) return;
    program.resize(length);
    program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"runtime_worker.exe";
    std::wstring commandLine =
        L"\"" + program + L"\" store-loop \"" + path + L"\" " + std::to_wstring(first);

    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    nowhere_ = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nowhere_;
    startup.hStdOutput = nowhere_;
    startup.hStdError = nowhere_;
    // Wine now and then fails a start with ERROR_INTERNAL_ERROR just after it ended another
    // process; a moment later the same start succeeds.
    for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
      started_ = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                nullptr, nullptr, &startup, &process_) != 0;
      if (!started_ && GetLastError() != ERROR_INTERNAL_ERROR) break;
      if (!started_) Sleep(100);
    }
  }
  ~SavingHost() {
    crash();
    if (nowhere_ != INVALID_HANDLE_VALUE) CloseHandle(nowhere_);
  }
  SavingHost(const SavingHost&) = delete;
  SavingHost& operator=(const SavingHost&) = delete;

  bool started() const { return started_; }
  // Freezes the host where it is, then ends it: the files stay as a crash there leaves them.
  void crash() {
    if (!started_) return;
    SuspendThread(process_.hThread);
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, INFINITE);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    started_ = false;
  }

 private:
  PROCESS_INFORMATION process_{};
  HANDLE nowhere_ = INVALID_HANDLE_VALUE;
  bool started_ = false;
};

// A runtime document of several megabytes, so that writing it takes a while: "seed" as the
// selected profile, and bulk profile information.
std::string LargeRuntimeFile() {
  constexpr int kElements = 256;
  const std::string value(64 * 1024, 'v');
  std::string bytes = RuntimeFileBytes(
      {"<Runtime>", "    <selected_profile value=\"seed\"/>", "    <profile type=\"bulk\">"});
  for (int i = 0; i < kElements; ++i) {
    bytes += "        <e" + std::to_string(i) + " a=\"" + value + "\"/>\r\n";
  }
  return bytes + "    </profile>\r\n</Runtime>\r\n";
}

// While a reader holds the file with fopen, saves cannot replace it and write it in place.
// A host that crashes in such a save, at the moment a reader sees the file incomplete, still
// leaves a whole document, old or new, that the next open reads with every setting.
TEST_F(EdgeWindowsTest, ACrashWhileAReaderHoldsTheFileLeavesAWholeDocument) {
  constexpr int kCrashes = 20;
  // Reads of the file per crash before giving up on seeing a save under way.
  constexpr int kLooksPerCrash = 2000;
  const std::wstring path = fromUtf8(folder().file(kFileName)).wstring();
  const std::string seed = LargeRuntimeFile();
  folder().write(kFileName, seed);
  std::FILE* holder = _wfopen(path.c_str(), L"rb");
  ASSERT_NE(holder, nullptr);

  int tornViews = 0;
  int lost = 0;
  for (int crash = 0; crash < kCrashes; ++crash) {
    SCOPED_TRACE("crash " + std::to_string(crash));
    folder().write(kFileName, seed);
    SavingHost host(path, crash * 1000000);
    ASSERT_TRUE(host.started()) << "cannot start runtime_worker.exe";
    bool sawTorn = false;
    std::string bytes;
    for (int look = 0; look < kLooksPerCrash && !sawTorn; ++look) {
      sawTorn = ReadWithFopen(path, bytes) && !IsWhole(bytes);
    }
    host.crash();
    if (!sawTorn) continue;
    ++tornViews;

    open();
    const std::optional<std::string> profile = Text(api().LoadSelectedProfile());
    api().CloseRuntimeFile();
    const bool whole = profile == "seed" || (profile && profile->rfind("profile-", 0) == 0);
    if (!whole) ++lost;
    EXPECT_TRUE(whole) << "the next open found no saved profile: " << profile.value_or("none");
  }
  std::fclose(holder);
  std::cout << "in-place crashes: " << tornViews << " crashes during a save in place, " << lost
            << " lost the settings\n";
  if (tornViews == 0) {
    GTEST_SKIP() << "no save was seen writing in place while a reader held the file";
  }
}

// Restores the ANSI code page for the narrow file functions when the test ends.
class FileApisGuard {
 public:
  FileApisGuard() = default;
  ~FileApisGuard() { SetFileApisToANSI(); }
  FileApisGuard(const FileApisGuard&) = delete;
  FileApisGuard& operator=(const FileApisGuard&) = delete;
};

// `text` in `codePage`, or empty when some character has no form there.
std::string InCodePage(const std::wstring& text, UINT codePage) {
  BOOL defaulted = FALSE;
  const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0,
                                       nullptr, &defaulted);
  if (size <= 1 || defaulted) return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, &bytes[0], size, nullptr,
                      &defaulted);
  bytes.resize(static_cast<std::size_t>(size) - 1);
  return bytes;
}

// A host that hands over its path in the code page of the narrow file functions (ANSI, or OEM
// after SetFileApisToOEM) reads back, at the next open, the file that its saves wrote.
TEST_F(EdgeWindowsTest, APathInTheFileFunctionsCodePageIsReadBackByTheNextOpen) {
  struct Case {
    const char* what;
    bool oem;
  };
  const std::vector<Case> cases = {
      {"the ANSI code page", false},
      {"the OEM code page after SetFileApisToOEM", true},
  };
  const std::wstring fileName = L"r\u00e9glages.xml";
  const std::string utf8Name = "r\xC3\xA9glages.xml";
  for (const Case& c : cases) {
    const UINT codePage = c.oem ? GetOEMCP() : GetACP();
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(codePage));
    const std::string path = InCodePage(folder().path().wstring() + L"\\" + fileName, codePage);
    if (codePage == CP_UTF8 || path.empty()) {
      std::cout << "code page " << codePage << " spells the path in UTF-8 or not at all\n";
      continue;
    }
    FileApisGuard guard;
    if (c.oem) SetFileApisToOEM();

    api().OpenRuntimeFile(path.c_str());
    api().SaveSelectedProfile("kept");
    api().SaveSystemID("id");
    const std::string saved =
        RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"kept\"/>",
                          "    <system_id value=\"id\"/>", "</Runtime>"});
    EXPECT_EQ(fileBytes(utf8Name), saved);

    reloadLibrary();
    api().OpenRuntimeFile(path.c_str());
    EXPECT_EQ(Text(api().LoadSelectedProfile()), "kept");
    api().SaveKavixEnable(0);
    api().CloseRuntimeFile();
    EXPECT_EQ(fileBytes(utf8Name),
              RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"kept\"/>",
                                "    <system_id value=\"id\"/>", "    <kavix_enabled value=\"0\"/>",
                                "</Runtime>"}));
    EXPECT_EQ(folder().entries(), std::vector<std::string>{utf8Name});
    std::filesystem::remove(folder().filePath(utf8Name));
  }
}

// A complete document at a dead process's temporary name stands in for a missing or torn
// runtime file only when this process's user made it and no one else may write it. One that
// everyone may write (by an access list entry, or made 0666 on the Linux side under Wine) or
// that another Linux user owns (Anonymous Logon, under Wine) never chooses the host's
// settings: the open goes on as if there were none.
TEST_F(EdgeWindowsTest, OnlyAPrivateLeftoverOfThisUserStandsInForAMissingOrTornFile) {
  enum class Plant { kOwnPrivate, kEveryoneEntry, kUnixMode0666, kUnixOtherUser };
  struct Case {
    const char* what;
    Plant plant;
    bool adopted;
  };
  const Case cases[] = {
      {"this user's private leftover", Plant::kOwnPrivate, true},
      {"a leftover everyone may write by its access list", Plant::kEveryoneEntry, false},
      {"a leftover made 0666 on the Linux side", Plant::kUnixMode0666, false},
      {"a leftover of another Linux user", Plant::kUnixOtherUser, false},
  };
  const std::string planted = ProfileRuntimeFileBytes("planted");
  const std::string torn = "<Runtime><selected_profile value=\"old\"";
  const std::string name = kFileName;
  const std::string leftover = TestSupport::TemporaryNameOf(name, TestSupport::kDeadProcessId);
  for (const Case& c : cases) {
    for (bool missing : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (missing ? ", file missing" : ", file torn"));
      TestFolder place;
      if (!missing) place.write(name, torn);
      place.write(leftover, planted);
      const std::filesystem::path path = place.filePath(leftover);
      const bool underWine = TestSupport::UnixPathOf(path).has_value();
      bool made = true;
      switch (c.plant) {
        case Plant::kOwnPrivate:
          // Under Wine a new file's access list follows the umask: made 0600 here.
          made = !underWine || TestSupport::SetUnixMode(path, 0600);
          break;
        case Plant::kEveryoneEntry:
          made = TestSupport::LetEveryoneWrite(path);
          break;
        case Plant::kUnixMode0666:
          made = underWine && TestSupport::SetUnixMode(path, 0666);
          break;
        case Plant::kUnixOtherUser:
          made = underWine && TestSupport::SetUnixMode(path, 0600) &&
                 TestSupport::SetUnixOwner(path, 65534);
          break;
      }
      if (!made) {
        std::cout << "[skipped] " << c.what << ": cannot be made here (not Wine, or not root)\n";
        continue;
      }
      api().OpenRuntimeFile(place.file(name).c_str());
      const std::optional<std::string> profile = Text(api().LoadSelectedProfile());
      api().CloseRuntimeFile();
      if (c.adopted) {
        EXPECT_EQ(profile, "planted");
        EXPECT_EQ(place.read(name), planted);
      } else {
        EXPECT_EQ(profile, std::nullopt);
        EXPECT_EQ(place.read(name), FreshRuntimeFileBytes());
        EXPECT_EQ(place.read(name + ".bad"),
                  missing ? std::nullopt : std::optional<std::string>(torn));
      }
    }
  }
}

// The SIDs that the allow entries of the file's access list name, as strings; nothing where
// no access list can be read.
std::optional<std::vector<std::wstring>> AllowedSids(const std::filesystem::path& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS ||
      dacl == nullptr) {
    if (descriptor != nullptr) LocalFree(descriptor);
    return std::nullopt;
  }
  std::vector<std::wstring> sids;
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(dacl, index, &entry)) continue;
    if (static_cast<const ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    LPWSTR name = nullptr;
    if (ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, &name)) {
      sids.push_back(name);
      LocalFree(name);
    }
  }
  LocalFree(descriptor);
  return sids;
}

// The diagnostic log file is made readable by the host's user alone: the allow entries of its
// access list name the process token's user (and SYSTEM, which Wine always adds), whatever
// its folder passes on to other new files, which a file made beside it shows. Where that
// file shows nothing more either, Wine cannot show the difference and the test says so.
TEST_F(EdgeWindowsTest, TheLogFileIsMadeForItsUserAlone) {
  const std::filesystem::path log = folder().filePath("support.log");
  SetEnvironmentVariableW(L"KAVIX_RUNTIME_LOG", log.wstring().c_str());
  const std::string missingFolder = folder().file("missing") + "\\" + kFileName;
  api().OpenRuntimeFile(missingFolder.c_str());
  api().SaveSelectedProfile("stored");  // no folder: an event for the log
  SetEnvironmentVariableW(L"KAVIX_RUNTIME_LOG", nullptr);
  ASSERT_EQ(api().KavixGetLastResult(), KAVIX_RESULT_NO_FOLDER);
  ASSERT_TRUE(std::filesystem::exists(log));
  api().CloseRuntimeFile();
  unloadLibrary();  // the log is closed

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD needed = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
  std::vector<BYTE> userBuffer(needed);
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, userBuffer.data(), needed, &needed));
  CloseHandle(token);
  LPWSTR userName = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(userBuffer.data())->User.Sid,
                                     &userName));
  const std::wstring user = userName;
  LocalFree(userName);
  const auto alone = [&](const std::vector<std::wstring>& sids) {
    for (const std::wstring& sid : sids) {
      if (sid != user && sid != L"S-1-5-18") return false;
    }
    return true;
  };

  folder().write("other.txt", "a new file as the folder makes them");
  const auto others = AllowedSids(folder().filePath("other.txt"));
  const auto allowed = AllowedSids(log);
  if (!others || !allowed || alone(*others)) {
    GTEST_SKIP() << "every new file here is its user's alone: nothing to show";
  }
  ASSERT_FALSE(allowed->empty());
  EXPECT_TRUE(alone(*allowed)) << "an allow entry for another SID";
  EXPECT_NE(std::find(allowed->begin(), allowed->end(), user), allowed->end());
}

}  // namespace
}  // namespace StoreTest

// One level down: the store's protocol on Windows, in this process.
namespace {

using Platform::fileSystem;
using Platform::kInvalidFile;
using TestSupport::readFile;
using TestSupport::TestFolder;
using TestSupport::writeFile;

using StoreTest::replaceFileContents;

std::wstring wide(const std::filesystem::path& path) {
  return path.wstring();
}

// A host that passes a path in its ANSI code page: every save and every open reach the file
// of that name in the code page, so the settings come back.
TEST(ProtocolWin32, APathInTheAnsiCodePageIsSavedAndReadBackByTheSameName) {
  TestFolder folder;
  const std::string path = folder.file("Jos") + "\xE9.xml";  // a lone byte: not UTF-8
  std::cout << "code page: ANSI " << GetACP() << ", OEM " << GetOEMCP()
            << (AreFileApisANSI() ? ", file functions ANSI\n" : ", file functions OEM\n");
  ASSERT_TRUE(replaceFileContents(path, StoreTest::kEmptyRuntimeFile));
  ASSERT_TRUE(replaceFileContents(path, StoreTest::kEmptyRuntimeFile));
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(folder.entries().size(), 1u);  // the file itself, no temporary
  EXPECT_EQ(StoreTest::ReadFailureOf(path), Store::ReadFailure::kNone);

  // A dead process's leftover of that name is recognized and removed by the open.
  const std::string leftover =
      path.substr(0, path.size() - std::string("Jos\xE9.xml").size()) +
      TestSupport::TemporaryNameOf("Jos\xE9.xml", TestSupport::kDeadProcessId);
  const HANDLE made = CreateFileA(leftover.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
  Store::OpenRuntimeFile(path.c_str());
  EXPECT_EQ(GetFileAttributesA(leftover.c_str()), INVALID_FILE_ATTRIBUTES);
  Store::SaveSelectedProfile("kept");
  Store::CloseRuntimeFile();
  Store::OpenRuntimeFile(path.c_str());
  EXPECT_STREQ(Store::LoadSelectedProfile(), "kept");
  Store::CloseRuntimeFile();
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// A reader that holds the file as fopen does (no delete sharing) refuses the replace: the
// file is written in place, and only after the complete new content stands beside it.
TEST(ProtocolWin32, AReaderWithoutDeleteSharingGetsAnInPlaceWriteAfterACompleteTemporary) {
  TestFolder folder;
  const std::string file = folder.file("settings.xml");
  ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), "old bytes\r\n"));
  const HANDLE reader =
      CreateFileW(wide(TestSupport::fromUtf8(file)).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);

  // Notes whether a complete temporary stood beside the file when it was opened in place.
  class Watching : public Platform::FileSystem {
   public:
    explicit Watching(const TestFolder& folder) : folder_(folder) {}
    Platform::FileHandle openForWriting(const std::string& path, bool create,
                                        Platform::FileError& error) override {
      for (const std::string& name : folder_.entries()) {
        if (name != "settings.xml" && folder_.read(name) == "new bytes\r\n") completeBeside = true;
      }
      return FileSystem::openForWriting(path, create, error);
    }
    bool completeBeside = false;

   private:
    const TestFolder& folder_;
  } watching(folder);
  bool saved = false;
  {
    TestSupport::InstalledFileSystem installed(watching);
    saved = replaceFileContents(file, "new bytes\r\n");
  }
  CloseHandle(reader);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(watching.completeBeside);
  EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), "new bytes\r\n");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"});
}

// A path past MAX_PATH, and a name whose temporary would pass the name limit: the save still
// replaces the file in one step and leaves nothing else.
TEST(ProtocolWin32, ALongPathAndALongNameStillGetAnAtomicSave) {
  TestFolder folder;
  std::string deep = folder.file("");
  for (int i = 0; i < 6; ++i) {
    deep += std::string(40, 'd') + "\\";
    std::wstring wideDeep = L"\\\\?\\" + TestSupport::fromUtf8(deep).wstring();
    for (wchar_t& c : wideDeep) c = c == L'/' ? L'\\' : c;
    ASSERT_TRUE(CreateDirectoryW(wideDeep.c_str(), nullptr)) << GetLastError();
  }
  const std::string name = std::string(240, 'n') + ".xml";
  const std::string path = deep + name;
  ASSERT_GT(path.size(), static_cast<std::size_t>(MAX_PATH));
  TestSupport::CountingFileSystem counting;
  {
    TestSupport::InstalledFileSystem installed(counting);
    ASSERT_TRUE(replaceFileContents(path, "first"));
    ASSERT_TRUE(replaceFileContents(path, StoreTest::kEmptyRuntimeFile));
  }
  EXPECT_EQ(counting.replaces, 2);
  EXPECT_EQ(counting.inPlace, 0);
  EXPECT_EQ(StoreTest::ReadFailureOf(path), Store::ReadFailure::kNone);
  EXPECT_EQ(fileSystem().listFolder(deep, name), std::vector<std::string>{name});
  EXPECT_TRUE(fileSystem().remove(path));
}

// A symbolic link (a reparse point) planted at the .bad name is replaced by the copy, never
// written through to the file it names.
TEST(ProtocolWin32, AReparsePointAtTheBadNameIsReplacedNeverWrittenThrough) {
  TestFolder folder;
  folder.write("victim.txt", "victim's bytes");
  folder.write("runtime.xml", "<Runtime><unclosed");
  const std::wstring link = wide(TestSupport::fromUtf8(folder.file("runtime.xml.bad")));
  const std::wstring victim = wide(TestSupport::fromUtf8(folder.file("victim.txt")));
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  if (!CreateSymbolicLinkW(link.c_str(), victim.c_str(), kUnprivileged) &&
      !CreateSymbolicLinkW(link.c_str(), victim.c_str(), 0)) {
    GTEST_SKIP() << "no symbolic link can be made here (error " << GetLastError() << ")";
  }
  ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  Store::OpenRuntimeFile(folder.file("runtime.xml").c_str());
  Store::CloseRuntimeFile();
  EXPECT_EQ(folder.read("victim.txt"), "victim's bytes");
  EXPECT_EQ(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(folder.read("runtime.xml.bad"), "<Runtime><unclosed");
}

}  // namespace

#endif
