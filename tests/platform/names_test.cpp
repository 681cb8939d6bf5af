// Names as the file system matches them: bytes on POSIX; on Windows any letter case by the
// ordinal upper-case table, with a key that every spelling of one name shares, and streams
// told from files. On Windows also the one normalisation of a path that absolutePath makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "test_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using Platform::fileSystem;
using Platform::nameKey;
using Platform::namesStream;
using Platform::sameName;
using TestSupport::TestFolder;

struct NamePair {
  const char* first;
  const char* second;
  bool same;
};

#ifndef _WIN32

TEST(Names, MatchByteForByteOnPosix) {
  const std::vector<NamePair> pairs = {
      {"runtime.xml", "runtime.xml", true},
      {"runtime.xml", "RUNTIME.XML", false},
      {"r\xC3\xA9glages.xml", "R\xC3\x89GLAGES.XML", false},
      {"runtime.xml", "runtime.xml.", false},
      {"a\xFF", "a\xFF", true},
  };
  for (const NamePair& p : pairs) {
    EXPECT_EQ(sameName(p.first, p.second), p.same) << p.first << " / " << p.second;
    EXPECT_EQ(nameKey(p.first), p.first);
  }
  EXPECT_FALSE(namesStream("runtime.xml:stream"));
  EXPECT_FALSE(namesStream("runtime.xml::$DATA"));
}

#else

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &bytes[0], size, nullptr, nullptr);
  bytes.resize(bytes.size() - 1);
  return bytes;
}

// NTFS's rules: one upper-case table, simple one-to-one mappings, no expansion, no
// normalisation of the name's form.
TEST(Names, MatchAsWindowsMatchesNamesIgnoringLetterCase) {
  const std::vector<NamePair> pairs = {
      {"runtime.xml", "RUNTIME.XML", true},
      {"Runtime.Xml", "rUNTIME.xML", true},
      {"r\xC3\xA9glages.xml", "R\xC3\x89GLAGES.XML", true},                            // é É
      {"\xCF\x83\xCE\xBF", "\xCE\xA3\xCE\x9F", true},                                  // σο ΣΟ
      {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB", "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B", true},  // файл
      {"stra\xC3\x9F"
       "e",
       "STRASSE", false},                      // ß has no one-unit upper case
      {"i", "\xC4\xB0", false},                // İ is no upper case of i in the ordinal table
      {"e\xCC\x81", "\xC3\xA9", false},        // decomposed é is another name
      {"runtime.xml", "runtime.xml.", false},  // names, not paths: nothing is trimmed
      {"runtime.xml", "runtime.xml ", false},
      {"runtime.xml", "runtime.xm", false},
  };
  for (const NamePair& p : pairs) {
    SCOPED_TRACE(std::string(p.first) + " / " + p.second);
    EXPECT_EQ(sameName(p.first, p.second), p.same);
    EXPECT_EQ(sameName(p.second, p.first), p.same);
    EXPECT_EQ(nameKey(p.first) == nameKey(p.second), p.same);
  }
  EXPECT_EQ(nameKey("runtime.xml"), "RUNTIME.XML");
  EXPECT_EQ(nameKey("r\xC3\xA9glages.xml"), "R\xC3\x89GLAGES.XML");
  EXPECT_EQ(nameKey("RUNTIME.XML"), "RUNTIME.XML");  // the previous release's bytes
}

// The key is one form of every spelling: for each character of the Basic Multilingual Plane
// the key names the same entry, and the key of the key is the key.
TEST(Names, TheKeyOfEveryCharacterIsASpellingOfIt) {
  int mismatches = 0;
  for (unsigned unit = 1; unit < 0x10000; ++unit) {
    if (unit >= 0xD800 && unit < 0xE000) continue;  // surrogates are no characters
    const std::string name = Utf8(std::wstring(1, static_cast<wchar_t>(unit)));
    const std::string key = nameKey(name);
    if (!sameName(name, key) || nameKey(key) != key) {
      if (++mismatches < 10) ADD_FAILURE() << "U+" << std::hex << unit;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Names, AColonInANameIsAStream) {
  EXPECT_TRUE(namesStream("runtime.xml:stream"));
  EXPECT_TRUE(namesStream("runtime.xml::$DATA"));
  EXPECT_TRUE(namesStream(":stream"));
  EXPECT_FALSE(namesStream("runtime.xml"));
  EXPECT_FALSE(namesStream("runtime~0123456789abcdef.xml"));
}

// A folder whose path is at least `atLeast` units long, made inside `parent`.
std::wstring DeepFolder(const std::wstring& parent, std::size_t atLeast) {
  std::wstring path = parent;
  for (int level = 0; path.size() < atLeast; ++level) {
    path += L"\\level-" + std::to_wstring(level) + L"-of-a-deep-folder";
    CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr);
  }
  return path;
}

bool MakeFile(const std::wstring& path) {
  const HANDLE file = CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// absolutePath normalises once with GetFullPathNameW, whatever the length, takes \\?\ as
// written, and gives an existing entry's last component the name its folder lists.
TEST(Names, AbsolutePathNormalisesEverySpellingOnce) {
  TestFolder folder;
  std::wstring top = folder.path().wstring();
  for (wchar_t& c : top) {
    if (c == L'/') c = L'\\';
  }
  for (const bool isLong : {false, true}) {
    const std::wstring f = isLong ? DeepFolder(top, 252) : top;
    SCOPED_TRACE(isLong ? "long folder" : "short folder");
    ASSERT_TRUE(MakeFile(f + L"\\Settings.xml"));
    wchar_t shortPath[2048] = {};
    GetShortPathNameW((L"\\\\?\\" + f + L"\\Settings.xml").c_str(), shortPath, 2048);
    std::wstring shortName = shortPath;
    shortName = shortName.substr(shortName.find_last_of(L'\\') + 1);
    struct Case {
      std::wstring path;
      std::wstring normalised;
    };
    const std::vector<Case> cases = {
        {f + L"\\sub\\..\\a.xml", f + L"\\a.xml"},
        {f + L"\\.\\a.xml", f + L"\\a.xml"},
        {f + L"\\\\a.xml", f + L"\\a.xml"},
        {f + L"/sub//a.xml", f + L"\\sub\\a.xml"},
        {f + L"\\a.xml.", f + L"\\a.xml"},
        {f + L"\\a.xml ", f + L"\\a.xml"},
        {f + L"\\a.xml. .", f + L"\\a.xml"},
        {L"\\\\?\\" + f + L"\\a.xml.", L"\\\\?\\" + f + L"\\a.xml."},
        {L"\\\\?\\" + f + L"\\sub\\..\\a.xml", L"\\\\?\\" + f + L"\\sub\\..\\a.xml"},
        {L"\\\\.\\" + f + L"\\sub\\..\\a.xml.", L"\\\\.\\" + f + L"\\a.xml"},
        {f + L"\\SETTINGS.XML", f + L"\\Settings.xml"},
        {f + L"\\sub\\..\\settings.xml.", f + L"\\Settings.xml"},
        {L"\\\\?\\" + f + L"\\SETTINGS.XML", L"\\\\?\\" + f + L"\\Settings.xml"},
        {f + L"\\" + shortName, f + L"\\Settings.xml"},
        {f + L"\\Sett*.xml", f + L"\\Sett*.xml"},
        {f + L"\\Settings?xml", f + L"\\Settings?xml"},
        {f + L"\\Settings.xml:stream", f + L"\\Settings.xml:stream"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(Utf8(c.path));
      EXPECT_EQ(fileSystem().absolutePath(Utf8(c.path)), Utf8(c.normalised));
    }
  }
}

// Every operation takes the normalised path as it is: from 248 units with the \\?\ prefix
// (which replaces a \\.\ one), and a replace never trims a \\?\ name's trailing dot.
TEST(Names, OperationsNeverNormaliseAgain) {
  TestFolder folder;
  std::wstring top = folder.path().wstring();
  for (wchar_t& c : top) {
    if (c == L'/') c = L'\\';
  }
  const std::wstring f = DeepFolder(top, 262);
  const std::string device = Utf8(L"\\\\.\\" + f + L"\\dv.xml");
  ASSERT_GE(device.size(), 265u);
  Platform::FileError error = Platform::FileError::kNone;
  const Platform::FileHandle made = fileSystem().createNew(device, error);
  ASSERT_NE(made, Platform::kInvalidFile);
  EXPECT_TRUE(fileSystem().close(made));
  EXPECT_NE(GetFileAttributesW((L"\\\\?\\" + f + L"\\dv.xml").c_str()), INVALID_FILE_ATTRIBUTES);

  for (const std::wstring& place : {top, f}) {
    SCOPED_TRACE(Utf8(place));
    const std::string temporary = Utf8(L"\\\\?\\" + place + L"\\t.tmp");
    const std::string dotted = Utf8(L"\\\\?\\" + place + L"\\td.xml.");
    const Platform::FileHandle file = fileSystem().createNew(temporary, error);
    ASSERT_NE(file, Platform::kInvalidFile);
    EXPECT_TRUE(fileSystem().close(file));
    EXPECT_TRUE(fileSystem().replace(temporary, dotted, error));
    EXPECT_EQ(fileSystem().info(dotted, false).type, Platform::FileType::kRegular);
    EXPECT_EQ(GetFileAttributesW((L"\\\\?\\" + place + L"\\td.xml").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(fileSystem().remove(dotted));
  }
}

#endif

}  // namespace
