// The checks of an import's settings document and the words for what it did not reproduce;
// the merge itself is the store's (store/format/settings_merge.h).
#include "tools/settings_import.h"

#include <map>
#include <memory>
#include <utility>

#include "tools/setting_refusals.h"
#include "tools/setting_table.h"

namespace Tool {
namespace {

// The members of a settings document, as `show --json` prints them.
// Besides the single settings of the setting table.
constexpr const char* kListMembers[] = {"profiles", "peripherals"};

// Takes the single settings from the table, so a new row there is accepted here without a change;
// a new list must be added to kListMembers.
bool IsMember(const std::string& key) {
  if (key == kEnabledKey) return true;
  for (const TextSettingRow& row : kTextSettingRows) {
    if (key == row.key) return true;
  }
  for (const char* name : kListMembers) {
    if (key == name) return true;
  }
  return false;
}

// Puts the place in front of the refusal and skips an empty one, so callers can pass a check's
// answer on untested.
void Refuse(std::vector<std::string>& refusals, const std::string& where,
            const std::string& refusal) {
  if (!refusal.empty()) refusals.push_back(where + ": " + refusal);
}

// Type, element and attribute together identify a value, and each is shown in its JSON form, as
// in: profile type "Movie", element "E", attribute "A".
std::string ProfileKey(const std::string& type, const ProfileValue& value) {
  return "profile type " + ShownText(type) + ", element " + ShownText(value.element) +
         ", attribute " + ShownText(value.attribute);
}

}  // namespace

// A wrong shape ends the check with that one line, as `settings` is then not filled. Past that
// point nothing stops early: each refusal is collected, so the user sees them together.
std::vector<std::string> ImportRefusals(const Json& json, RuntimeSettings& settings) {
  std::vector<std::string> refusals;
  std::string shape;
  if (!SettingsFromJson(json, settings, shape)) {
    refusals.push_back("not a settings document: " + shape);
    return refusals;
  }
  // SettingsFromJson looks up just the members it knows and passes over others, so a misspelt name
  // would be lost silently without this loop. `json` is known to be an object by now.
  for (const auto& member : json.items()) {
    if (!IsMember(member.key())) refusals.push_back("unknown member \"" + member.key() + "\"");
  }
  for (const TextSettingRow& row : kTextSettingRows) {
    const std::optional<std::string>& text = settings.*(row.field);
    // An absent or null text has nothing to store and so nothing to check.
    if (text) Refuse(refusals, row.key, ValueRefusal(row.what, *text));
  }
  for (const Profile& profile : settings.profiles) {
    // Checked once per profile, outside the loop over values, so a refused type gives one line
    // however many values it has, and is still caught when it has none.
    Refuse(refusals, "profiles", ProfileTypeRefusal(profile.type));
    for (const ProfileValue& value : profile.values) {
      const std::string where = "profiles: " + ProfileKey(profile.type, value);
      for (const std::string& refusal :
           ProfileValueRefusals(value.element, value.attribute, value.value)) {
        Refuse(refusals, where, refusal);
      }
    }
  }
  for (const Peripheral& peripheral : settings.peripherals) {
    const std::string where = "peripherals: endpoint " + ShownText(peripheral.guid);
    for (const std::string& refusal : EndpointRefusals(peripheral.guid, peripheral.tuning_file)) {
      Refuse(refusals, where, refusal);
    }
  }
  return refusals;
}

// Compares one way: settings that `got` holds beyond those of `wanted` are not reported.
std::vector<std::string> UnreproducedSettings(const RuntimeSettings& wanted,
                                              const RuntimeSettings& got) {
  std::vector<std::string> missing;
  // The optionals are compared whole, so a flag missing from `got` counts as different too.
  if (wanted.enabled && got.enabled != wanted.enabled) missing.push_back(kEnabledKey);
  for (const TextSettingRow& row : kTextSettingRows) {
    if (wanted.*(row.field) && got.*(row.field) != wanted.*(row.field)) missing.push_back(row.key);
  }

  // The map points at texts inside `got`, which must stay unchanged while it is in use.
  std::map<std::pair<std::string, std::pair<std::string, std::string>>, const std::string*> values;
  for (const Profile& profile : got.profiles) {
    for (const ProfileValue& value : profile.values) {
      // emplace keeps the first entry of a repeated key.
      values.emplace(std::make_pair(profile.type, std::make_pair(value.element, value.attribute)),
                     &value.value);
    }
  }
  for (const Profile& profile : wanted.profiles) {
    for (const ProfileValue& value : profile.values) {
      const auto found =
          values.find(std::make_pair(profile.type, std::make_pair(value.element, value.attribute)));
      // If `wanted` lists the same key with "1" and then "2", and `got` holds "2", the first entry
      // is reported and the second is not.
      if (found == values.end() || *found->second != value.value) {
        missing.push_back("profiles: " + ProfileKey(profile.type, value) +
                          " (listed more than once with different values; the last is stored)");
      }
    }
  }
  // The same comparison for endpoints, keyed by the identifier alone.
  std::map<std::string, const std::string*> tuningFiles;
  for (const Peripheral& peripheral : got.peripherals) {
    tuningFiles.emplace(peripheral.guid, &peripheral.tuning_file);
  }
  for (const Peripheral& peripheral : wanted.peripherals) {
    const auto found = tuningFiles.find(peripheral.guid);
    if (found == tuningFiles.end() || *found->second != peripheral.tuning_file) {
      missing.push_back("peripherals: endpoint " + ShownText(peripheral.guid) +
                        " (listed more than once with different values; the last is stored)");
    }
  }
  return missing;
}

}  // namespace Tool
