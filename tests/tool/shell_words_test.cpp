// Keys as the tool prints and takes them: each word quoted so that a shell and SplitWords read
// back exactly its bytes, and the removal of a key leaving every other entry of a document.
#include "tools/shell_words.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/format/setting_removal.h"
#include "store/runtime_store.h"
#include "tools/setting_keys.h"
#include "xml/xml_element.h"

namespace {

// One word and the exact text that quoting it must give. The test uses each row both ways: `word`
// is quoted, and the result is split again. Both strings are built from literals, so a NUL byte in
// a row would cut it short there.
struct QuoteCase {
  const char* name;
  std::string word;
  std::string quoted;
};

TEST(ShellWordsTest, QuotesAWordOnlyWhereAShellWouldReadItOtherwise) {
  // Three forms are expected. A word with no shell meaning stays bare: the endpoint's braces hold
  // neither a comma nor "..", so they are no brace list or range. Shell syntax gets single quotes,
  // where an apostrophe closes the quotes, is escaped and opens them again: it's gives 'it'\''s'.
  // Control characters and bytes that are not UTF-8 need $'...', which also writes a valid
  // accented letter beside them as hex. Some literals are split in two because a hex escape would
  // otherwise take in the digits or the b that follow.
  const QuoteCase cases[] = {
      {"plain", "gain", "gain"},
      {"signs", "-2.5e+3", "-2.5e+3"},
      {"endpoint", "{0.0.0.00000000}.{ab-12}", "{0.0.0.00000000}.{ab-12}"},
      {"utf-8", "M\xc3\xbcsic", "M\xc3\xbcsic"},
      {"empty", "", "''"},
      {"space", "My Type", "'My Type'"},
      {"single quote", "it's", "'it'\\''s'"},
      {"double quote", "say \"hi\"", "'say \"hi\"'"},
      {"dollar", "$HOME", "'$HOME'"},
      {"glob", "a*", "'a*'"},
      {"brace list", "{A,B}", "'{A,B}'"},
      {"brace range", "{1..3}", "'{1..3}'"},
      {"parentheses", "(not stored)", "'(not stored)'"},
      {"tab", "a\tb", "$'a\\x09b'"},
      {"escape sequence", "\x1b]0;t\x07", "$'\\x1b]0;t\\x07'"},
      {"not utf-8", "\xff\xfe", "$'\\xff\\xfe'"},
      {"not utf-8 with quote", "\xff'\\", "$'\\xff\\'\\\\'"},
      {"C1 control",
       "a\xc2\x9b"
       "31m",
       "$'a\\xc2\\x9b31m'"},
      {"bidirectional override",
       "a\xe2\x80\xae"
       "b",
       "$'a\\xe2\\x80\\xaeb'"},
      {"bidirectional isolate", "\xc3\xa9\xe2\x81\xa9", "$'\\xc3\\xa9\\xe2\\x81\\xa9'"},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(Tool::QuoteWord(c.word), c.quoted) << c.name;
    const auto words = Tool::SplitWords(Tool::QuoteWord(c.word));
    ASSERT_TRUE(words.has_value()) << c.name;
    // Exactly one word must come back, which matters most for the empty word: '' is one empty
    // word, not none.
    ASSERT_EQ(words->size(), 1u) << c.name;
    EXPECT_EQ((*words)[0], c.word) << c.name;
  }
}

TEST(ShellWordsTest, SplitsALineAsAShellReadsItsWords) {
  const std::vector<std::string> words{"info", "My Type", "eq", "it's", "", "a\tb", "\xff"};
  // SplitWords gives an optional, and an empty one is unequal to any list, so a refused line fails
  // here without being dereferenced. The empty word and the raw byte must survive the join as
  // well.
  EXPECT_EQ(Tool::SplitWords(Tool::JoinWords(words)), words);
  // Each quoting style is read once: the escaped blank joins a and b into one word, \" inside
  // double quotes gives a quote, and \x41\n inside $'...' gives A and a newline. The blanks at
  // both ends add no empty words.
  EXPECT_EQ(Tool::SplitWords("  a\\ b \"c \\\"d\\\"\" $'\\x41\\n' "),
            (std::vector<std::string>{"a b", "c \"d\"", "A\n"}));
  // An unclosed quote of any of the three kinds yields no list at all, rather than the words read
  // so far.
  EXPECT_FALSE(Tool::SplitWords("'open").has_value());
  EXPECT_FALSE(Tool::SplitWords("\"open").has_value());
  EXPECT_FALSE(Tool::SplitWords("$'open").has_value());
}

TEST(ShellWordsTest, EscapesEveryControlByteAndNothingElse) {
  // ESC, DEL and the newline are each written as a backslash, x and two hex digits, so the newline
  // becomes \x0a and not \n. The two bytes of the accented letter stay as they are.
  EXPECT_EQ(Tool::EscapeControlBytes("a\x1b[31mb\x7f\n\xc3\xa9"), "a\\x1b[31mb\\x7f\\x0a\xc3\xa9");
  // C1 controls (U+0080 to U+009F) and the bidirectional controls, whole; their neighbours
  // (U+00A0, U+2029, U+202F, U+2065, U+206A) and a lone C2 byte are not controls.
  const struct {
    // The lead byte alone cannot decide: U+009F is C2 9F and is escaped, while U+00A0 is C2 A0 and
    // is kept. Likewise E2 81 A5 is kept but E2 81 A6 is not. The last row ends in C2, so the byte
    // after it must not be assumed.
    const char* text;
    const char* escaped;
  } cases[] = {
      {"\xc2\x80\xc2\x9b\xc2\x9d\xc2\x9f", "\\xc2\\x80\\xc2\\x9b\\xc2\\x9d\\xc2\\x9f"},
      {"\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9",
       "\\xe2\\x80\\xaa\\xe2\\x80\\xae\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
      {"\xc2\xa0\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xc2",
       "\xc2\xa0\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xc2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tool::EscapeControlBytes(c.text), c.escaped) << c.escaped;
}

TEST(SettingKeysTest, TakesAKeyAsWordsOrAsOneQuotedArgument) {
  std::string error;
  // A single argument is split like a shell line, so the quotes inside it count. With several
  // arguments, as below, each is already one word and My Type needs no quotes.
  const auto split = Tool::KeyFromWords({"info 'My Type' eq gain"}, false, error);
  ASSERT_TRUE(split.has_value()) << error;
  EXPECT_EQ(split->type, "My Type");
  EXPECT_EQ(split->attribute, "gain");
  const auto words = Tool::KeyFromWords({"info", "My Type", "eq", "gain"}, false, error);
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(Tool::KeyText(*words), "info 'My Type' eq gain");
  // The flag decides whether a key may stop early: "info T" names a whole profile type, which is
  // refused without the flag and taken with it.
  EXPECT_FALSE(Tool::KeyFromWords({"info", "T"}, false, error).has_value());
  EXPECT_TRUE(Tool::KeyFromWords({"info", "T"}, true, error).has_value());
  // The flag does not loosen the rest: a surplus word after "profile" and an unknown first word
  // are still refused.
  EXPECT_FALSE(Tool::KeyFromWords({"profile", "x"}, true, error).has_value());
  EXPECT_FALSE(Tool::KeyFromWords({"bogus"}, true, error).has_value());
}

// What a document renders as once `key` is removed, and how many entries went.
struct RemovalCase {
  const char* name;
  // Filled by position in the rows: kind, profile type, element, attribute, guid. Parts that a
  // kind does not use stay empty.
  Store::Format::SettingKey key;
  // Counts stored values, not lines: gain="1" gain="2" in one element are two.
  std::size_t removed;
  std::vector<const char*> gone;  // the lines that go; every other line stays
};

TEST(SettingRemovalTest, RemovesEveryEntryOfTheKeyAndNothingElse) {
  using Store::Format::SettingKind;
  // Repeats are deliberate: two system_id elements, two profiles of type T, gain twice in one
  // element, and two endpoints {A}. A removal that stopped at the first match would leave one
  // behind.
  const std::string text =
      "<Runtime>\n"
      "    <system_id value=\"A\" other=\"x\"/>\n"  // 1
      "    <system_id value=\"B\"/>\n"              // 2
      "    <profile type=\"T\">\n"                  // 3
      "        <eq gain=\"1\" gain=\"2\" bass=\"3\"/>\n"
      "    </profile>\n"
      "    <profile type=\"T\">\n"  // 6
      "        <eq gain=\"4\"/>\n"
      "    </profile>\n"
      "    <peripheral>\n"  // 9
      "        <endpoint guid=\"{A}\"/>\n"
      "        <endpoint guid=\"{A}\" tuning_file=\"a\"/>\n"
      "    </peripheral>\n"
      "</Runtime>\n";
  // The profile value counts 3: gains 1 and 2 from the first eq, which stays for its bass, and 4
  // from the second, whose profile is then empty and goes too. For the scalar, the first system_id
  // stays for its other attribute and the second goes whole.
  const RemovalCase cases[] = {
      {"scalar, shadowed too",
       {SettingKind::kText, {}, "system_id", {}, {}},
       2,
       {"    <system_id value=\"B\"/>\r\n"}},
      {"profile value in every profile",
       {SettingKind::kProfileValue, "T", "eq", "gain", {}},
       3,
       {"    <profile type=\"T\">\r\n        <eq gain=\"4\"/>\r\n    </profile>\r\n"}},
      {"profile type", {SettingKind::kProfileType, "T", {}, {}, {}}, 2, {}},
      {"endpoint", {SettingKind::kEndpoint, {}, {}, {}, "{A}"}, 2, {}},
      {"absent", {SettingKind::kEndpoint, {}, {}, {}, "{B}"}, 0, {}},
      {"absent flag", {SettingKind::kEnabled, {}, {}, {}, {}}, 0, {}},
  };
  for (const RemovalCase& c : cases) {
    // RemoveSetting edits the tree in place, so each case parses its own.
    std::unique_ptr<Orlo::XmlElement> root(Orlo::XmlElement::parseText(text));
    // The comparison starts from the rendered tree, not from `text`, because rendering adds a
    // declaration and ends lines with CRLF. The `gone` strings are written in that form.
    const std::string before = Store::RenderRuntimeFile(*root);
    EXPECT_EQ(Store::Format::RemoveSetting(*root, c.key), c.removed) << c.name;
    const std::string after = Store::RenderRuntimeFile(*root);
    if (c.removed == 0) {
      EXPECT_EQ(after, before) << c.name;
    }
    for (const char* gone : c.gone) {
      // Without this check, a mistyped `gone` string would pass the next one by being absent from
      // the start.
      EXPECT_NE(before.find(gone), std::string::npos) << c.name;
      EXPECT_EQ(after.find(gone), std::string::npos) << c.name;
    }
    // The tag is left open so that it matches both <peripheral> and the emptied <peripheral/>.
    EXPECT_NE(after.find("<peripheral"), std::string::npos) << c.name;
  }
  // What each removal keeps, exactly.
  std::unique_ptr<Orlo::XmlElement> root(Orlo::XmlElement::parseText(text));
  // These three removals act on one tree in turn, so the expected text below shows their combined
  // result.
  Store::Format::RemoveSetting(*root, {SettingKind::kText, {}, "system_id", {}, {}});
  Store::Format::RemoveSetting(*root, {SettingKind::kProfileValue, "T", "eq", "gain", {}});
  Store::Format::RemoveSetting(*root, {SettingKind::kEndpoint, {}, {}, {}, "{A}"});
  EXPECT_EQ(Store::RenderRuntimeFile(*root),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<Runtime>\r\n"
            "    <system_id other=\"x\"/>\r\n"
            "    <profile type=\"T\">\r\n"
            "        <eq bass=\"3\"/>\r\n"
            "    </profile>\r\n"
            "    <peripheral/>\r\n"
            "</Runtime>\r\n");
}

}  // namespace
