// Settings are compared one by one: each version is flattened into a list of (setting,
// value) pairs, a setting being the object that names it in a change.
#include "tools/settings_diff.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/setting_table.h"

namespace Tool {

namespace {

// The single settings, in the order of `show --json`.
std::vector<const char*> SingleKeys() {
  std::vector<const char*> keys{kEnabledKey};
  for (const TextSettingRow& row : kTextSettingRows) keys.push_back(row.key);
  return keys;
}

struct Flat {
  std::vector<std::pair<Json, Json>> entries;  // setting, value; in the version's order
  std::map<std::string, std::size_t> index;    // setting's text -> its first entry

  void add(Json setting, Json value) {
    const std::string name = setting.dump();
    if (index.count(name) != 0) return;  // a later duplicate is never answered
    index.emplace(name, entries.size());
    entries.emplace_back(std::move(setting), std::move(value));
  }
  const Json* find(const Json& setting) const {
    const auto found = index.find(setting.dump());
    return found == index.end() ? nullptr : &entries[found->second].second;
  }
};

// A member of `object`, or null where it is missing or `object` is no object.
Json Member(const Json& object, const char* key) {
  if (!object.is_object()) return Json();
  const auto found = object.find(key);
  return found == object.end() ? Json() : *found;
}

Flat Flatten(const Json& settings) {
  Flat flat;
  for (const char* key : SingleKeys()) {
    const Json value = Member(settings, key);
    if (!value.is_null()) flat.add(Json{{"key", key}}, value);
  }
  const Json profiles = Member(settings, "profiles");
  if (profiles.is_array()) {
    for (const Json& profile : profiles) {
      const Json values = Member(profile, "values");
      if (!values.is_array()) continue;
      for (const Json& value : values) {
        flat.add(Json{{"key", "profiles"},
                      {"type", Member(profile, "type")},
                      {"element", Member(value, "element")},
                      {"attribute", Member(value, "attribute")}},
                 Member(value, "value"));
      }
    }
  }
  const Json peripherals = Member(settings, "peripherals");
  if (peripherals.is_array()) {
    for (const Json& endpoint : peripherals) {
      flat.add(Json{{"key", "peripherals"}, {"guid", Member(endpoint, "guid")}},
               Member(endpoint, "tuning_file"));
    }
  }
  return flat;
}

Json Change(const Json& setting, const Json& oldValue, const Json& newValue) {
  Json change = setting;
  change["old"] = oldValue;
  change["new"] = newValue;
  return change;
}

}  // namespace

Json DiffSettings(const Json& before, const Json& after) {
  const Flat old = Flatten(before);
  const Flat now = Flatten(after);
  Json changes = Json::array();
  // The single settings keep their fixed places, present or not.
  for (const char* key : SingleKeys()) {
    const Json setting{{"key", key}};
    const Json* was = old.find(setting);
    const Json* is = now.find(setting);
    const Json oldValue = was == nullptr ? Json() : *was;
    const Json newValue = is == nullptr ? Json() : *is;
    if (oldValue != newValue) changes.push_back(Change(setting, oldValue, newValue));
  }
  for (const auto& [setting, value] : now.entries) {
    if (setting.size() == 1) continue;  // a single setting, done above
    const Json* was = old.find(setting);
    if (was == nullptr || *was != value) {
      changes.push_back(Change(setting, was == nullptr ? Json() : *was, value));
    }
  }
  for (const auto& [setting, value] : old.entries) {
    if (setting.size() == 1 || now.find(setting) != nullptr) continue;
    changes.push_back(Change(setting, value, Json()));
  }
  return changes;
}

}  // namespace Tool
