// Windows spellings of one runtime file as hosts hand them over: long paths with ".", ".."
// or doubled separators, the \\?\ and \\.\ prefixes, trailing dots and spaces, another letter
// case, 8.3 short names, and streams. Every spelling names one file at every step: the next
// open reads back what the stores saved, the folder holds that one file, and the leftovers of
// a dead process's save are removed or used as the protocol says. A stream is refused.
#ifdef _WIN32

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "host_fixture.h"

namespace StoreTest {
namespace {

using EdgeWindowsPathsTest = HostTest;
using TestSupport::kDeadProcessId;
using TestSupport::TemporaryNameOf;

// Folders at least this long make every path in them long (the \\?\ form from 248 units).
constexpr std::size_t kLongFolder = 252;

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &bytes[0], size, nullptr, nullptr);
  bytes.resize(bytes.size() - 1);
  return bytes;
}

std::wstring Wide(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring units(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &units[0], size);
  units.resize(units.size() - 1);
  return units;
}

// The test's own exact name for an entry of `folder` (an absolute drive path): never
// normalised, whatever its length.
std::wstring Exact(const std::wstring& folder, const std::wstring& name) {
  return L"\\\\?\\" + folder + L"\\" + name;
}

bool WriteExact(const std::wstring& path, const std::string& bytes) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool done =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
      written == bytes.size();
  CloseHandle(file);
  return done;
}

std::optional<std::string> ReadExact(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

// The names the folder lists, as listed (UTF-8), in listing order.
std::vector<std::string> Listed(const std::wstring& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveTree(folder + L"\\" + name);
      } else {
        DeleteFileW(Exact(folder, name).c_str());
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryW((L"\\\\?\\" + folder).c_str());
}

// A folder for one case, inside the test folder: short, or nested until its path is at least
// kLongFolder units long. Removed with its content when the case ends.
class CaseFolder {
 public:
  CaseFolder(const std::wstring& parent, const std::wstring& name, bool isLong) {
    path_ = parent + L"\\" + name;
    CreateDirectoryW((L"\\\\?\\" + path_).c_str(), nullptr);
    for (int level = 0; isLong && path_.size() < kLongFolder; ++level) {
      path_ += L"\\level-" + std::to_wstring(level) + L"-of-a-deep-folder";
      CreateDirectoryW((L"\\\\?\\" + path_).c_str(), nullptr);
    }
    top_ = parent + L"\\" + name;
  }
  ~CaseFolder() { RemoveTree(top_); }
  CaseFolder(const CaseFolder&) = delete;
  CaseFolder& operator=(const CaseFolder&) = delete;

  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  std::wstring top_;
};

// The test folder's path in the form Windows programs use: absolute, backslashes.
std::wstring WindowsPath(const TestFolder& folder) {
  std::wstring path = folder.path().wstring();
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

std::string Leftover(const std::string& name) {
  return TemporaryNameOf(name, kDeadProcessId);
}

// One spelling: what stands in the folder first, the path the host opens, and what it must
// come to.
struct Spelling {
  const char* what;
  bool longFolder;
  // Entries made before the open: name and bytes.
  std::vector<std::pair<std::string, std::string>> planted;
  // The path the host opens, from the case's folder (called once the entries stand).
  std::function<std::wstring(const std::wstring& folder)> path;
  // The one entry the folder holds after the stores: the runtime file.
  std::string file;
  // What the first open loads (a leftover adopted, or the file that stood there).
  std::optional<std::string> loadedFirst;
};

std::wstring In(const std::wstring& folder, const std::wstring& rest) {
  return folder + L"\\" + rest;
}

std::vector<Spelling> Spellings() {
  const std::string old = ProfileRuntimeFileBytes("old");
  const std::string kept = ProfileRuntimeFileBytes("kept");
  std::vector<Spelling> cases;
  for (const bool isLong : {false, true}) {
    cases.push_back({"..",
                     isLong,
                     {},
                     [](const std::wstring& f) { return In(f, L"sub\\..\\dd.xml"); },
                     "dd.xml",
                     std::nullopt});
    cases.push_back({".",
                     isLong,
                     {},
                     [](const std::wstring& f) { return In(f, L".\\dc.xml"); },
                     "dc.xml",
                     std::nullopt});
    cases.push_back({"doubled separator",
                     isLong,
                     {},
                     [](const std::wstring& f) { return In(f, L"\\ds.xml"); },
                     "ds.xml",
                     std::nullopt});
    cases.push_back({"forward slashes",
                     isLong,
                     {},
                     [](const std::wstring& f) { return f + L"/sub/../df.xml"; },
                     "df.xml",
                     std::nullopt});
    cases.push_back({"trailing dot",
                     isLong,
                     {{"td.xml", old}, {Leftover("td.xml"), "cut"}},
                     [](const std::wstring& f) { return In(f, L"td.xml."); },
                     "td.xml",
                     "old"});
    cases.push_back({"trailing space",
                     isLong,
                     {{"ts.xml", old}, {Leftover("ts.xml"), "cut"}},
                     [](const std::wstring& f) { return In(f, L"ts.xml "); },
                     "ts.xml",
                     "old"});
    cases.push_back({"trailing dots and spaces",
                     isLong,
                     {},
                     [](const std::wstring& f) { return In(f, L"tm.xml. . "); },
                     "tm.xml",
                     std::nullopt});
    // \\?\ is the caller's exact name: a trailing dot or space is part of it.
    cases.push_back({"\\\\?\\ plain",
                     isLong,
                     {{Leftover("qp.xml"), "cut"}},
                     [](const std::wstring& f) { return L"\\\\?\\" + In(f, L"qp.xml"); },
                     "qp.xml",
                     std::nullopt});
    cases.push_back({"\\\\?\\ trailing dot",
                     isLong,
                     {{Leftover("qd.xml."), "cut"}},
                     [](const std::wstring& f) { return L"\\\\?\\" + In(f, L"qd.xml."); },
                     "qd.xml.",
                     std::nullopt});
    cases.push_back({"\\\\?\\ trailing space",
                     isLong,
                     {{"qs.xml ", old}},
                     [](const std::wstring& f) { return L"\\\\?\\" + In(f, L"qs.xml "); },
                     "qs.xml ",
                     "old"});
    cases.push_back({"\\\\.\\ with ..",
                     isLong,
                     {{Leftover("dv.xml"), "cut"}},
                     [](const std::wstring& f) { return L"\\\\.\\" + In(f, L"sub\\..\\dv.xml"); },
                     "dv.xml",
                     std::nullopt});
    // Letter case: the folder's name is used, and a leftover in any case is the file's.
    cases.push_back({"lower case control",
                     isLong,
                     {{"runtime.xml", old}, {Leftover("runtime.xml"), "cut"}},
                     [](const std::wstring& f) { return In(f, L"runtime.xml"); },
                     "runtime.xml",
                     "old"});
    cases.push_back({"upper case beside a lower-case leftover",
                     isLong,
                     {{"runtime.xml", old}, {Leftover("runtime.xml"), "cut"}},
                     [](const std::wstring& f) { return In(f, L"RUNTIME.XML"); },
                     "runtime.xml",
                     "old"});
    cases.push_back({"missing, beside a complete leftover of the same case",
                     isLong,
                     {{Leftover("runtime.xml"), kept}},
                     [](const std::wstring& f) { return In(f, L"runtime.xml"); },
                     "runtime.xml",
                     "kept"});
    cases.push_back({"missing, beside a complete upper-case leftover",
                     isLong,
                     {{Leftover("RUNTIME.XML"), kept}},
                     [](const std::wstring& f) { return In(f, L"runtime.xml"); },
                     "runtime.xml",
                     "kept"});
    cases.push_back({"missing upper case, beside a complete lower-case leftover",
                     isLong,
                     {{Leftover("runtime.xml"), kept}},
                     [](const std::wstring& f) { return In(f, L"RUNTIME.XML"); },
                     "RUNTIME.XML",
                     "kept"});
    cases.push_back({"non-ASCII upper case beside a lower-case leftover",
                     isLong,
                     {{"r\xC3\xA9glages.xml", old}, {Leftover("r\xC3\xA9glages.xml"), "cut"}},
                     [](const std::wstring& f) { return In(f, L"R\u00C9GLAGES.XML"); },
                     "r\xC3\xA9glages.xml",
                     "old"});
    // 8.3: the short name of an existing file is expanded to its long name.
    cases.push_back({"long name control",
                     isLong,
                     {{"runtime-settings.xml", old}, {Leftover("runtime-settings.xml"), "cut"}},
                     [](const std::wstring& f) { return In(f, L"runtime-settings.xml"); },
                     "runtime-settings.xml",
                     "old"});
    cases.push_back({"8.3 short name",
                     isLong,
                     {{"runtime-settings.xml", old}, {Leftover("runtime-settings.xml"), "cut"}},
                     [](const std::wstring& f) {
                       wchar_t shortPath[1024] = {};
                       const std::wstring full = L"\\\\?\\" + In(f, L"runtime-settings.xml");
                       const DWORD length = GetShortPathNameW(full.c_str(), shortPath, 1024);
                       std::wstring name = length > 0 && length < 1024 ? shortPath : L"";
                       name = name.substr(name.find_last_of(L'\\') + 1);
                       return In(f, name.empty() ? L"no-short-name" : name);
                     },
                     "runtime-settings.xml",
                     "old"});
  }
  return cases;
}

// Each spelling, in a short and in a long folder: the stores go to one file that a fresh
// open of the same spelling reads back, the folder holds that file alone, and every leftover
// of a dead process was removed or adopted.
TEST_F(EdgeWindowsPathsTest, EverySpellingNamesOneFileThatTheNextOpenReadsBack) {
  const std::wstring parent = WindowsPath(folder());
  int number = 0;
  for (const Spelling& c : Spellings()) {
    const std::string what = std::string(c.longFolder ? "long: " : "short: ") + c.what;
    SCOPED_TRACE(what);
    CaseFolder place(parent, L"case" + std::to_wstring(number++), c.longFolder);
    for (const auto& entry : c.planted) {
      ASSERT_TRUE(WriteExact(Exact(place.path(), Wide(entry.first)), entry.second));
    }
    const std::wstring path = c.path(place.path());
    if (c.longFolder) {
      ASSERT_GE(path.size(), 248u);
    }
    const std::string hostPath = Utf8(path);

    reloadLibrary();
    api().OpenRuntimeFile(hostPath.c_str());
    EXPECT_EQ(Text(api().LoadSelectedProfile()), c.loadedFirst);
    api().SaveSelectedProfile("first");
    api().SaveSelectedProfile("last");
    api().CloseRuntimeFile();

    reloadLibrary();
    api().OpenRuntimeFile(hostPath.c_str());
    EXPECT_EQ(Text(api().LoadSelectedProfile()), "last") << "the stores were lost";
    api().CloseRuntimeFile();
    EXPECT_EQ(Listed(place.path()), std::vector<std::string>{c.file});
    EXPECT_EQ(ReadExact(Exact(place.path(), Wide(c.file))), ProfileRuntimeFileBytes("last"));
  }
}

// A stream of a file (the last component holds a ':') is refused like a folder at the path:
// nothing is read, written or created, and the settings live in memory. A drive's ':' never
// counts.
TEST_F(EdgeWindowsPathsTest, AStreamIsNeitherReadNorWrittenAndTheSettingsLiveInMemory) {
  struct Stream {
    const char* what;
    bool longFolder;
    std::function<std::wstring(const std::wstring& folder)> path;
  };
  const std::vector<Stream> streams = {
      {"name:stream", false, [](const std::wstring& f) { return In(f, L"runtime.xml:stream"); }},
      {"name::$DATA", false, [](const std::wstring& f) { return In(f, L"runtime.xml::$DATA"); }},
      {"name:stream:$DATA", false,
       [](const std::wstring& f) { return In(f, L"runtime.xml:stream:$DATA"); }},
      {"\\\\?\\ name:stream", false,
       [](const std::wstring& f) { return L"\\\\?\\" + In(f, L"runtime.xml:stream"); }},
      {"\\\\.\\ name:stream", false,
       [](const std::wstring& f) { return L"\\\\.\\" + In(f, L"runtime.xml:stream"); }},
      {"long name:stream", true, [](const std::wstring& f) { return In(f, L"runtime.xml:s"); }},
      {"a stream of a missing file", false,
       [](const std::wstring& f) { return In(f, L"missing.xml:stream"); }},
  };
  const std::wstring parent = WindowsPath(folder());
  const std::string old = ProfileRuntimeFileBytes("old");
  int number = 0;
  for (const Stream& s : streams) {
    SCOPED_TRACE(s.what);
    CaseFolder place(parent, L"stream" + std::to_wstring(number++), s.longFolder);
    ASSERT_TRUE(WriteExact(Exact(place.path(), L"runtime.xml"), old));
    const std::string hostPath = Utf8(s.path(place.path()));

    reloadLibrary();
    api().OpenRuntimeFile(hostPath.c_str());
    EXPECT_EQ(Text(api().LoadSelectedProfile()), std::nullopt);
    api().SaveSelectedProfile("memory");
    EXPECT_EQ(Text(api().LoadSelectedProfile()), "memory");
    api().CloseRuntimeFile();
    api().OpenRuntimeFile(hostPath.c_str());
    EXPECT_EQ(Text(api().LoadSelectedProfile()), std::nullopt) << "a stream was read";
    api().CloseRuntimeFile();
    EXPECT_EQ(Listed(place.path()), std::vector<std::string>{"runtime.xml"});
    EXPECT_EQ(ReadExact(Exact(place.path(), L"runtime.xml")), old);
  }
}

}  // namespace
}  // namespace StoreTest

#endif
