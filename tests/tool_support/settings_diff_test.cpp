// The changes that watch prints: each setting named by the keys of `show --json`, old and new
// null where absent, in a fixed order, and nothing for what did not change.
#include "tools/settings_diff.h"

#include <gtest/gtest.h>

namespace {

using Tool::DiffSettings;
using Tool::Json;

// Two settings documents and the list of changes expected between them, all as JSON text that the
// test parses.
struct DiffCase {
  const char* name;
  const char* before;  // "null": a missing file
  // Here too "null" is a missing file.
  const char* after;
  // A JSON array, so the order of the changes is part of what is checked.
  const char* changes;
};

// The single settings come out as enabled, selected_profile, system_id, although the newer
// document names them in reverse. Profile values are matched by type, element and attribute, not
// by place: q moves but stays 2, so only gain is listed. Endpoints follow the newer document, then
// come the removed ones: c is added, a changes from 1 to 9, and b ends with null. Of two endpoints
// with guid a, the first one counts, so the second with tuning file 2 makes no change.
const DiffCase kCases[] = {
    {"nothing changed",
     R"({"enabled": true, "selected_profile": "A", "system_id": null, "profiles": [],
         "peripherals": [{"guid": "g", "tuning_file": "t"}]})",
     R"({"enabled": true, "selected_profile": "A", "system_id": null, "profiles": [],
         "peripherals": [{"guid": "g", "tuning_file": "t"}]})",
     "[]"},
    {"single settings, in their fixed order",
     R"({"enabled": true, "selected_profile": "A", "system_id": "S"})",
     R"({"system_id": null, "selected_profile": "B", "enabled": 7})",
     R"([{"key": "enabled", "old": true, "new": 7},
         {"key": "selected_profile", "old": "A", "new": "B"},
         {"key": "system_id", "old": "S", "new": null}])"},
    {"profile values by type, element and attribute",
     R"({"profiles": [{"type": "eq", "values": [
          {"element": "band", "attribute": "gain", "value": "1"},
          {"element": "band", "attribute": "q", "value": "2"}]}]})",
     R"({"profiles": [{"type": "eq", "values": [
          {"element": "band", "attribute": "q", "value": "2"},
          {"element": "band", "attribute": "gain", "value": "3"}]},
         {"type": "room", "values": [{"element": "size", "attribute": "v", "value": "L"}]}]})",
     R"([{"key": "profiles", "type": "eq", "element": "band", "attribute": "gain",
          "old": "1", "new": "3"},
         {"key": "profiles", "type": "room", "element": "size", "attribute": "v",
          "old": null, "new": "L"}])"},
    {"endpoints by guid: changed, added, then removed",
     R"({"peripherals": [{"guid": "a", "tuning_file": "1"}, {"guid": "b", "tuning_file": "2"}]})",
     R"({"peripherals": [{"guid": "c", "tuning_file": "3"}, {"guid": "a", "tuning_file": "9"}]})",
     R"([{"key": "peripherals", "guid": "c", "old": null, "new": "3"},
         {"key": "peripherals", "guid": "a", "old": "1", "new": "9"},
         {"key": "peripherals", "guid": "b", "old": "2", "new": null}])"},
    {"a deleted file: every setting to null",
     R"({"enabled": false, "profiles": [{"type": "eq", "values":
          [{"element": "band", "attribute": "gain", "value": "1"}]}],
         "peripherals": [{"guid": "a", "tuning_file": "1"}]})",
     "null",
     R"([{"key": "enabled", "old": false, "new": null},
         {"key": "profiles", "type": "eq", "element": "band", "attribute": "gain",
          "old": "1", "new": null},
         {"key": "peripherals", "guid": "a", "old": "1", "new": null}])"},
    {"a text that is not UTF-8 compares in its hex form",
     R"({"selected_profile": {"hex": "61ff"}})", R"({"selected_profile": {"hex": "62ff"}})",
     R"([{"key": "selected_profile", "old": {"hex": "61ff"}, "new": {"hex": "62ff"}}])"},
    {"a later duplicate is never answered, so never compared",
     R"({"peripherals": [{"guid": "a", "tuning_file": "1"}]})",
     R"({"peripherals": [{"guid": "a", "tuning_file": "1"}, {"guid": "a", "tuning_file": "2"}]})",
     "[]"},
};

TEST(SettingsDiff, NamesEachChangedSettingWithItsOldAndNewValue) {
  for (const DiffCase& diff : kCases) {
    // Names the row in a failure message, since all rows share the one check below.
    SCOPED_TRACE(diff.name);
    // Parsed values are compared, not texts, so the line breaks and indentation of the rows do not
    // matter.
    EXPECT_EQ(DiffSettings(Json::parse(diff.before), Json::parse(diff.after)),
              Json::parse(diff.changes));
  }
}

TEST(SettingsDiff, AFileThatAppearsChangesEverySettingFromNull) {
  const Json after = Json::parse(R"({"system_id": "S", "peripherals":
                                      [{"guid": "a", "tuning_file": "1"}]})");
  // A default-made Json is null, the same value that parsing "null" gives, and stands for the file
  // before it existed. Settings absent from the new document as well, such as enabled, are null on
  // both sides and get no entry.
  EXPECT_EQ(DiffSettings(Json(), after),
            Json::parse(R"([{"key": "system_id", "old": null, "new": "S"},
                            {"key": "peripherals", "guid": "a", "old": null, "new": "1"}])"));
}

}  // namespace
