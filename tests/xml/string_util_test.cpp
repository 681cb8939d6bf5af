// String utilities and file input: trimming, line-end normalisation, UTF-8 to UTF-16
// conversion, and loading whole files byte for byte by UTF-8 paths, including names that are
// not ASCII and paths that are not valid UTF-8.
#include "xml/string_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/xml/test_support.h"
#include "xml/xml_element.h"

namespace {

using namespace std::string_literals;
using Orlo::FileInputStream;
using Orlo::StringUtil;
using XmlTest::utf8;

// Input and expected result for the trim and line-end tests. Both are std::string, so the literals
// with the s suffix keep their NUL bytes.
struct Conversion {
  std::string input;
  std::string expected;
};

TEST(StringUtilTest, TrimRemovesOnlyOuterSpaceTabCrLf) {
  // Form feed, vertical tab and the no-break space \xC2\xA0 are not trimmed, although other
  // definitions of white space include them. NUL is an ordinary character: in "\0 a \0" it shields
  // the spaces inside, and " \0 " becomes a single NUL.
  const Conversion cases[] = {
      {"", ""},
      {" \t\r\n \n\r\t", ""},
      {"word", "word"},
      {"  one two  ", "one two"},
      {"\r\n\tone \t two\r\n", "one \t two"},
      {"\fx", "\fx"},
      {"x\v", "x\v"},
      {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
      {" \f ", "\f"},
      {"a", "a"},
      {" a", "a"},
      {"a ", "a"},
      {"\0 a \0"s, "\0 a \0"s},
      {" \0 "s, "\0"s},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE("trim '" + c.input + "'");
    EXPECT_EQ(StringUtil::trim(c.input), c.expected);
  }
}

TEST(StringUtilTest, TrimWithSetRemovesOnlyThatSet) {
  struct Case {
    std::string text;
    std::string set;
    std::string expected;
  };
  // The given set replaces the default one, so "  a  " trimmed of "x" keeps its spaces. The order
  // within the set does not matter, and characters inside the text stay: "xxaxbxx" gives "axb".
  // The last row needs a set taken by its length, as its only member is a NUL.
  const Case cases[] = {
      {"xxaxbxx", "x", "axb"}, {"--a--", "-x", "a"},    {"abc", "", "abc"},       {"", "x", ""},
      {"xyxy", "yx", ""},      {"  a  ", "x", "  a  "}, {"\0\0a\0"s, "\0"s, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("trim '" + c.text + "' of '" + c.set + "'");
    EXPECT_EQ(StringUtil::trim(c.text, c.set), c.expected);
  }
}

TEST(StringUtilTest, NormalizeLineEndsTurnsCrLfIntoLf) {
  // The conversion is a single pass: "\r\r\n" gives "\r\n", not "\n". Applying it twice to the
  // same text would therefore remove a CR that belongs to the content. A CR at the very end, or
  // one separated from the LF by a NUL, is kept.
  const Conversion cases[] = {
      {"", ""},           {"no line end", "no line end"},
      {"a\r\nb", "a\nb"}, {"\r\n\r\n", "\n\n"},
      {"a\nb", "a\nb"},   {"a\rb", "a\rb"},
      {"\r", "\r"},       {"a\r", "a\r"},
      {"\r\r\n", "\r\n"}, {"\n\r", "\n\r"},
      {"\r\n\r", "\n\r"}, {"x\r\0\n"s, "x\r\0\n"s},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE("normalise '" + c.input + "'");
    EXPECT_EQ(StringUtil::normalizeLineEnds(c.input), c.expected);
  }
}

TEST(StringUtilTest, Utf8ToWideGivesUtf16CodeUnits) {
  struct Case {
    const char* label;
    std::string text;
    // Code units as plain numbers, since wchar_t is 16 bits wide on Windows and 32 bits on Linux.
    // The same surrogate pairs are expected on both.
    std::vector<unsigned> units;
  };
  // U+1F600 shows how a pair is made: less 0x10000 it is 0xF600, whose upper bits 0x3D give 0xD83D
  // and whose lower ten bits 0x200 give 0xDE00. One invalid sequence empties the whole result, so
  // "a\x80" does not even keep its 'a'. An empty result thus stands for empty text as well as for
  // invalid text.
  const Case cases[] = {
      {"empty", "", {}},
      {"ASCII", "a.xml", {'a', '.', 'x', 'm', 'l'}},
      {"two-byte sequence", "\xC3\xA9", {0xE9}},
      {"three-byte sequence", "\xE2\x82\xAC", {0x20AC}},
      {"four-byte sequence gives a surrogate pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"largest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"taken up to the first NUL", "ab\0cd"s, {'a', 'b'}},
      {"invalid bytes after the first NUL are not looked at", "ab\0\xFF"s, {'a', 'b'}},
      {"lone continuation byte", "a\x80", {}},
      {"byte 0xFF", "\xFF.xml", {}},
      {"overlong form", "\xC0\xAF", {}},
      {"encoded surrogate", "\xED\xA0\x80", {}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {}},
      {"truncated sequence", "abc\xE2\x82", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::wstring wide = StringUtil::utf8ToWide(c.text);
    std::vector<unsigned> units;
    for (wchar_t unit : wide) {
      units.push_back(static_cast<unsigned>(unit));
    }
    EXPECT_EQ(units, c.units);
  }
}

// Returns the message of the failure, or "(loaded)" when there was none. That text matches no
// expected message, so an unexpected success fails the comparison.
std::string loadError(const std::string& path) {
  try {
    StringUtil::loadFile(path);
  } catch (const StringUtil::Exception& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(LoadFileTest, MissingFileRaisesWithThePath) {
  XmlTest::TestFolder folder;
  // A missing file in an existing folder, a missing folder, a missing name outside ASCII, and an
  // empty path. All raise the same message, with the path quoted exactly as it was passed.
  const std::string paths[] = {
      folder.file("missing.xml"),
      folder.file("no-such-folder") + "/runtime.xml",
      folder.file("r\xC3\xA9glages-\xE8\xA8\xAD\xE5\xAE\x9A.xml"),
      "",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(loadError(path), "unable to open file '" + path + "'");
  }
}

// A path that is not valid UTF-8 never opens, even where a file with such a name exists (on
// POSIX the same bytes, on Windows the name those bytes have in the ANSI code page).
TEST(LoadFileTest, PathThatIsNotUtf8RaisesWithBytesUnchanged) {
  XmlTest::TestFolder folder;
#ifdef _WIN32
  ASSERT_TRUE(XmlTest::writeFile(folder.path() / std::wstring(L"\u00FF.xml"), "<r/>"));
#endif
  // One name for each way of breaking UTF-8: a byte that never occurs, an overlong form, an
  // encoded surrogate, a value above U+10FFFF and a sequence cut short.
  const std::string names[] = {"\xFF.xml", "\xC0\xAF.xml", "\xED\xA0\x80.xml",
                               "\xF4\x90\x80\x80.xml", "a\xE2\x82.xml"};
  for (const std::string& name : names) {
    const std::string path = utf8(folder.path()) + "/" + name;
    SCOPED_TRACE(path);
#ifndef _WIN32
    // The file has to exist under these very bytes. Otherwise the load would fail merely because
    // nothing is there, and the test would pass without the UTF-8 check.
    ASSERT_TRUE(XmlTest::writeFile(std::filesystem::path(path), "<r/>"));
#endif
    EXPECT_EQ(loadError(path), "unable to open file '" + path + "'");
  }
}

TEST(LoadFileTest, EmptyFileLoadsAsEmptyText) {
  EXPECT_EQ(StringUtil::loadFile(utf8(XmlTest::dataFolder() / "empty.xml")), "");
}

TEST(LoadFileTest, KeepsCrLfAndByteOrderMark) {
  // Line ends and the byte order mark both stay in the loaded text. RoundTripTest reads the same
  // CR LF file through parseFile, which is where the line ends change.
  EXPECT_EQ(StringUtil::loadFile(utf8(XmlTest::dataFolder() / "crlf_runtime.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<Runtime>\r\n"
            "    <profile type=\"music\" note=\"line one\r\nline two\" lone=\"a\rb\" "
            "doubled=\"x\r\r\ny\"/>\r\n"
            "    <comment>first\r\nsecond</comment>\r\n"
            "</Runtime>\r\n");
  EXPECT_EQ(StringUtil::loadFile(utf8(XmlTest::dataFolder() / "bom_runtime.xml")),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Runtime>\n"
            "    <kavix_enabled value=\"1\"/>\n"
            "</Runtime>\n");
}

// Every byte value comes back, NUL and Ctrl-Z included, across many buffer fills.
TEST(LoadFileTest, LoadsEveryByteOfALargeFile) {
  XmlTest::TestFolder folder;
  std::string bytes;
  for (std::size_t i = 0; i < 3 * 65536 + 17; ++i) {
    // As 7 has no factor in common with 256, each run of 256 steps yields every byte value once.
    // The i / 256 part shifts the pattern by one per run: i = 0 gives 0 and i = 256 gives 1793 %
    // 256 = 1. Neighbouring runs therefore differ, and a misplaced one is noticed.
    bytes += static_cast<char>((i * 7 + i / 256) % 256);
  }
  // Brings the size to 196632 bytes and ends on the sequences that a text-mode read on Windows
  // would change.
  bytes += "\r\n\x1A\r\r\n\n";
  ASSERT_TRUE(XmlTest::writeFile(folder.filePath("bytes.bin"), bytes));
  const std::string loaded = StringUtil::loadFile(folder.file("bytes.bin"));
  EXPECT_EQ(loaded.size(), bytes.size());
  // Compared as a bool, because EXPECT_EQ would print both long strings on a mismatch.
  EXPECT_TRUE(loaded == bytes);
}

TEST(LoadFileTest, OpensNonAsciiFileName) {
  XmlTest::TestFolder folder;
  const std::string names[] = {
      "r\xC3\xA9glages.xml",
      "\xE8\xA8\xAD\xE5\xAE\x9A \xD0\xBD\xD0\xB0\xD1\x81\xD1\x82\xD1\x80.xml",
      "\xF0\x9F\x98\x80-emoji.xml",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The content contains the name, so loading a different file than the one asked for would
    // show.
    const std::string content = "<Runtime a=\"" + name + "\"/>\r\n";
    ASSERT_TRUE(XmlTest::writeFile(folder.filePath(name), content));
    const std::string path = utf8(folder.path()) + "/" + name;
    EXPECT_EQ(StringUtil::loadFile(path), content);
  }
}

TEST(LoadFileTest, ExceptionIsStandardAndCopiesItsMessage) {
  static_assert(std::is_base_of_v<std::exception, StringUtil::Exception>);
  StringUtil::Exception original("unable to open file 'x'");
  StringUtil::Exception copy = original;
  const std::exception& base = copy;
  EXPECT_STREQ(base.what(), "unable to open file 'x'");
}

// Whether the process holds `path` open: on Linux its descriptors are counted; on Windows a
// file that any handle holds open cannot be replaced by a rename under Wine.
#ifdef _WIN32
bool heldOpen(const XmlTest::TestFolder& folder, const std::string& name) {
  // If the replacement cannot be written, nothing can be concluded, so the file is reported as
  // held and the caller's check fails.
  if (!XmlTest::writeFile(folder.filePath("replacement"), "<r/>")) {
    return true;
  }
  std::error_code error;
  // The error_code overload reports failure without throwing. On success the file really is
  // replaced, by one with the content "<r/>".
  std::filesystem::rename(folder.filePath("replacement"), folder.filePath(name), error);
  return static_cast<bool>(error);
}
#else
std::size_t openDescriptors() {
  // Walking the folder opens a descriptor of its own, which is counted too. It adds the same to
  // each call, so only differences between two counts mean anything.
  const std::filesystem::directory_iterator entries("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}
#endif

TEST(LoadFileTest, ClosesTheFileOnEitherPath) {
  XmlTest::TestFolder folder;
  ASSERT_TRUE(XmlTest::writeFile(folder.filePath("a.xml"), "<r/>"));
#ifndef _WIN32
  // Counted after the folder and the file are made, so that only the loads below can change the
  // number.
  const std::size_t before = openDescriptors();
#endif
  EXPECT_EQ(StringUtil::loadFile(folder.file("a.xml")), "<r/>");
  EXPECT_THROW(StringUtil::loadFile(folder.file("b.xml")), StringUtil::Exception);
  // Parsing "a.xmlx" must throw before there is a tree. The delete frees the tree should the call
  // return after all.
  EXPECT_THROW(delete Orlo::XmlElement::parseFile(folder.file("a.xml") + "x"),
               StringUtil::Exception);
  // The tree is still alive during the check below, so the file must have been closed when
  // parseFile returned and not when the tree is destroyed.
  std::unique_ptr<Orlo::XmlElement> root(Orlo::XmlElement::parseFile(folder.file("a.xml")));
#ifdef _WIN32
  EXPECT_FALSE(heldOpen(folder, "a.xml"));
#else
  EXPECT_EQ(openDescriptors(), before);
#endif
}

TEST(FileInputStreamTest, FileThatCannotBeOpenedLeavesStreamFailed) {
  XmlTest::TestFolder folder;
  const std::string paths[] = {folder.file("missing.xml"), "", "\xFF.xml"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // Unlike loadFile, the stream does not throw when it cannot open. Its user has to check its
    // state, and reads from it simply fail.
    FileInputStream stream(path);
    EXPECT_FALSE(stream.is_open());
    EXPECT_TRUE(stream.fail());
    char ch = 0;
    EXPECT_FALSE(stream.get(ch));
  }
}

TEST(FileInputStreamTest, ReadsFileInBinaryMode) {
  XmlTest::TestFolder folder;
  // Each special byte has a purpose: in text mode on Windows, CR LF would shrink to LF and \x1A
  // would end the input, hiding the NUL and everything after it.
  const std::string bytes = "a\r\nb\x1A\0c\r"s;
  ASSERT_TRUE(XmlTest::writeFile(folder.filePath("s.xml"), bytes));
  FileInputStream stream(folder.file("s.xml"));
  ASSERT_TRUE(stream.is_open());
  // Stream buffer iterators deliver each byte, while extraction with >> would skip white space
  // such as the CR LF.
  const std::string read{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  EXPECT_EQ(read, bytes);
}

// While the file is being read, other writers and a process that removes it are not locked
// out.
TEST(FileInputStreamTest, OpenFileCanStillBeWrittenAndRemoved) {
  XmlTest::TestFolder folder;
  const std::filesystem::path path = folder.filePath("shared.xml");
  ASSERT_TRUE(XmlTest::writeFile(path, "first content"));
  // The stream must stay in scope to the end of the test, since both the write and the removal
  // below are tried while it holds the file open.
  FileInputStream stream(utf8(path));
  ASSERT_TRUE(stream.is_open());
  EXPECT_TRUE(XmlTest::writeFile(path, "second content"));
  std::error_code error;
  // Windows refuses to remove an open file unless its handles were opened with delete sharing.
  // POSIX allows it in any case, so this check matters most on Windows.
  EXPECT_TRUE(std::filesystem::remove(path, error)) << error.message();
}

}  // namespace
