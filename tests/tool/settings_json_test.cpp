// The JSON form of the settings: UTF-8 checking, the lossless form of other bytes, and that
// what is written reads back as the same settings.
#include "tools/settings_json.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/unicode.h"

namespace {

using Tool::Json;

// The name serves only to identify the case in a failure message.
struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

TEST(SettingsJsonTest, TellsValidUtf8FromOtherBytes) {
  // The invalid cases have well-formed lead bytes or lengths in part, but break a finer rule. C0
  // AF would decode to U+002F, which fits in one byte, ED A0 80 to the surrogate U+D800, and F4 90
  // 80 80 to U+110000, one past the last code point. The literal with FF is split because the "b"
  // after it would be read as another hex digit.
  const Utf8Case cases[] = {
      {"empty", "", true},
      {"ascii", "Movie 1", true},
      {"two-byte", "\xc3\xa9", true},
      {"three-byte", "\xe2\x98\x95", true},
      {"four-byte", "\xf0\x9f\x8e\xb5", true},
      {"largest code point", "\xf4\x8f\xbf\xbf", true},
      {"lone continuation", "\x80", false},
      {"truncated", "\xe2\x98", false},
      {"overlong two-byte", "\xc0\xaf", false},
      {"overlong three-byte", "\xe0\x80\xaf", false},
      {"overlong four-byte", "\xf0\x80\x80\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"byte FF",
       "a\xff"
       "b",
       false},
      {"Latin-1 text", "\xe9t\xe9", false},
  };
  for (const Utf8Case& entry : cases) {
    EXPECT_EQ(Platform::isValidUtf8(entry.bytes), entry.valid) << entry.name;
  }
}

TEST(SettingsJsonTest, CarriesEveryTextLosslessly) {
  // The texts cover both forms: valid UTF-8, including the empty text and control bytes such as 00
  // 01, becomes a JSON string, and the rest becomes an object with a hex member.
  const std::string texts[] = {"",
                               "Movie",
                               "\xc3\xa9\xe2\x98\x95",
                               "a\xff"
                               "b",
                               std::string("\x00\x01", 2),
                               "\xed\xa0\x80"};
  for (const std::string& text : texts) {
    const Json json = Tool::TextToJson(text);
    EXPECT_EQ(json.is_string(), Platform::isValidUtf8(text));
    // Through the printed form, as an export and a later import meet it.
    const Json reread = Json::parse(json.dump());
    // The starting value differs from each text in the table, so a call that returns true without
    // storing anything is caught, even for the empty text.
    std::string back = "unchanged";
    ASSERT_TRUE(Tool::TextFromJson(reread, back)) << json.dump();
    EXPECT_EQ(back, text) << json.dump();
  }
  // Pins the exact form: "a" is 61, the stray byte is ff and "b" is 62, in lowercase digits.
  EXPECT_EQ(Tool::TextToJson("a\xff"
                             "b")
                .dump(),
            "{\"hex\":\"61ff62\"}");
}

TEST(SettingsJsonTest, RefusesWhatIsNoText) {
  // An object counts as text only with "hex" as its sole member and an even number of lowercase
  // digits in it. So "6", "61FF" and an object with a further member are all refused.
  const char* shapes[] = {"null",
                          "1",
                          "true",
                          "[]",
                          "{}",
                          "{\"hex\":\"6\"}",
                          "{\"hex\":\"zz\"}",
                          "{\"hex\":\"61FF\"}",
                          "{\"hex\":1}",
                          "{\"hex\":\"61\",\"more\":1}",
                          "{\"bytes\":\"61\"}"};
  for (const char* shape : shapes) {
    std::string text = "unchanged";
    EXPECT_FALSE(Tool::TextFromJson(Json::parse(shape), text)) << shape;
    // A refusal must leave the caller's string as it was.
    EXPECT_EQ(text, "unchanged") << shape;
  }
}

// Settings chosen to be hard to carry: a flag that is neither 0 nor 1, names that are not UTF-8, a
// system id that is present but empty, and two values under the same element.
Tool::RuntimeSettings FullSettings() {
  Tool::RuntimeSettings settings;
  settings.enabled = 7;
  settings.selected_profile = "Mo\xffvie";
  settings.system_id = std::string();
  settings.profiles = {{"Movie", {{"eq", "gain", "3"}, {"eq", "bass", "-2"}}},
                       {"\xe9t\xe9", {{"room", "size", "large"}}}};
  settings.peripherals = {{"{A}", "a.bin"}, {"{B}", "\xc3\xa9.bin"}};
  return settings;
}

// Profiles and peripherals are compared through their printed JSON alone, so SettingsToJson must
// write different ones differently. The three optional members are also compared directly, which
// keeps an absent one apart from an empty one.
bool Same(const Tool::RuntimeSettings& a, const Tool::RuntimeSettings& b) {
  return Tool::SettingsToJson(a).dump() == Tool::SettingsToJson(b).dump() &&
         a.enabled == b.enabled && a.selected_profile == b.selected_profile &&
         a.system_id == b.system_id;
}

TEST(SettingsJsonTest, SettingsReadBackAsWritten) {
  // The four settings have the flag at 7, 1, 0 and absent; the last one has nothing else set
  // either.
  Tool::RuntimeSettings flags[4] = {FullSettings(), FullSettings(), FullSettings(), {}};
  flags[1].enabled = 1;
  flags[2].enabled = 0;
  for (const Tool::RuntimeSettings& settings : flags) {
    const std::string printed = Tool::SettingsToJson(settings).dump(2);
    Tool::RuntimeSettings back;
    std::string error;
    ASSERT_TRUE(Tool::SettingsFromJson(Json::parse(printed), back, error)) << error;
    EXPECT_TRUE(Same(back, settings)) << printed;
  }
  // The flag 1 is written as true, 0 as false and an absent one as null. Any other number has to
  // stay a number: 7 written as true would read back as 1.
  EXPECT_EQ(Tool::SettingsToJson(flags[1])["enabled"], Json(true));
  EXPECT_EQ(Tool::SettingsToJson(flags[2])["enabled"], Json(false));
  EXPECT_EQ(Tool::SettingsToJson(flags[3])["enabled"], Json(nullptr));
  EXPECT_EQ(Tool::SettingsToJson(flags[0])["enabled"], Json(7));
}

TEST(SettingsJsonTest, RefusesOtherShapesWithAReason) {
  // Each shape breaks one thing: a wrong type at some level, a required member left out of a
  // profile, value or peripheral, or a flag out of range. 4294967296 is 2 to the power of 32, one
  // more than 32 bits can hold.
  const char* shapes[] = {
      "[]",
      "{\"enabled\":\"yes\"}",
      "{\"enabled\":4294967296}",
      "{\"selected_profile\":3}",
      "{\"profiles\":{}}",
      "{\"profiles\":[{\"values\":[]}]}",
      "{\"profiles\":[{\"type\":\"A\"}]}",
      "{\"profiles\":[{\"type\":\"A\",\"values\":[{\"element\":\"e\",\"attribute\":\"a\"}]}]}",
      "{\"peripherals\":[{\"guid\":\"{A}\"}]}",
      "{\"peripherals\":[1]}",
  };
  for (const char* shape : shapes) {
    // The target starts out filled, so that a refused document that had already cleared or
    // replaced a part of it would show in the comparison below.
    Tool::RuntimeSettings settings = FullSettings();
    std::string error;
    EXPECT_FALSE(Tool::SettingsFromJson(Json::parse(shape), settings, error)) << shape;
    EXPECT_FALSE(error.empty()) << shape;
    EXPECT_TRUE(Same(settings, FullSettings())) << "changed by " << shape;
  }
}

}  // namespace
