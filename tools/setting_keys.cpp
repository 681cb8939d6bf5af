#include "tools/setting_keys.h"

#include "tools/shell_words.h"

namespace Tool {
namespace {

constexpr const char* kEnabledWord = "enabled";
constexpr const char* kProfileWord = "profile";
constexpr const char* kSystemIdWord = "system-id";
constexpr const char* kInfoWord = "info";
constexpr const char* kPeripheralWord = "peripheral";

bool IsKindWord(const std::string& word) {
  return word == kEnabledWord || word == kProfileWord || word == kSystemIdWord ||
         word == kInfoWord || word == kPeripheralWord;
}

Json TextOrNull(const std::optional<std::string>& text) {
  return text ? TextToJson(*text) : Json(nullptr);
}

}  // namespace

std::optional<SettingKey> KeyFromWords(const std::vector<std::string>& given, bool wholeType,
                                       std::string& error) {
  std::vector<std::string> words = given;
  // One argument holding a whole key, quoted as `list` prints it.
  if (words.size() == 1 && !IsKindWord(words[0])) {
    std::optional<std::vector<std::string>> split = SplitWords(words[0]);
    if (split && split->size() > 1) words = *split;
  }
  const std::string usage = "a key is enabled, profile, system-id, info TYPE ELEMENT ATTRIBUTE" +
                            std::string(wholeType ? ", info TYPE" : "") + " or peripheral GUID";
  if (words.empty()) {
    error = "no key given; " + usage;
    return std::nullopt;
  }
  SettingKey key;
  const std::string& kind = words[0];
  std::size_t expected = 1;
  if (kind == kEnabledWord) {
    key.kind = SettingKind::kEnabled;
  } else if (kind == kProfileWord) {
    key.kind = SettingKind::kSelectedProfile;
  } else if (kind == kSystemIdWord) {
    key.kind = SettingKind::kSystemId;
  } else if (kind == kInfoWord && words.size() == 2 && wholeType) {
    key.kind = SettingKind::kProfileType;
    key.type = words[1];
    expected = 2;
  } else if (kind == kInfoWord) {
    key.kind = SettingKind::kProfileValue;
    expected = 4;
    if (words.size() == expected) {
      key.type = words[1];
      key.element = words[2];
      key.attribute = words[3];
    }
  } else if (kind == kPeripheralWord) {
    key.kind = SettingKind::kEndpoint;
    expected = 2;
    if (words.size() == expected) key.guid = words[1];
  } else {
    error = "unknown key " + QuoteWord(kind) + "; " + usage;
    return std::nullopt;
  }
  if (words.size() != expected) {
    error = "the key " + JoinWords(words) + " has " + std::to_string(words.size()) + " word(s); " +
            usage;
    return std::nullopt;
  }
  return key;
}

std::vector<std::string> KeyWords(const SettingKey& key) {
  switch (key.kind) {
    case SettingKind::kEnabled:
      return {kEnabledWord};
    case SettingKind::kSelectedProfile:
      return {kProfileWord};
    case SettingKind::kSystemId:
      return {kSystemIdWord};
    case SettingKind::kProfileValue:
      return {kInfoWord, key.type, key.element, key.attribute};
    case SettingKind::kProfileType:
      return {kInfoWord, key.type};
    case SettingKind::kEndpoint:
      return {kPeripheralWord, key.guid};
  }
  return {};
}

std::string KeyText(const SettingKey& key) {
  return JoinWords(KeyWords(key));
}

std::vector<SettingKey> StoredKeys(const RuntimeSettings& settings) {
  std::vector<SettingKey> keys;
  if (settings.enabled) keys.push_back(SettingKey{SettingKind::kEnabled, {}, {}, {}, {}});
  if (settings.selected_profile) {
    keys.push_back(SettingKey{SettingKind::kSelectedProfile, {}, {}, {}, {}});
  }
  if (settings.system_id) keys.push_back(SettingKey{SettingKind::kSystemId, {}, {}, {}, {}});
  for (const Profile& profile : settings.profiles) {
    for (const ProfileValue& value : profile.values) {
      keys.push_back(
          SettingKey{SettingKind::kProfileValue, profile.type, value.element, value.attribute, {}});
    }
  }
  for (const Peripheral& peripheral : settings.peripherals) {
    keys.push_back(SettingKey{SettingKind::kEndpoint, {}, {}, {}, peripheral.guid});
  }
  return keys;
}

std::optional<std::string> KeyValue(const RuntimeSettings& settings, const SettingKey& key) {
  switch (key.kind) {
    case SettingKind::kEnabled:
      if (!settings.enabled) return std::nullopt;
      return std::to_string(*settings.enabled);
    case SettingKind::kSelectedProfile:
      return settings.selected_profile;
    case SettingKind::kSystemId:
      return settings.system_id;
    case SettingKind::kProfileValue: {
      const std::string* value = FindProfileValue(settings, key.type, key.element, key.attribute);
      if (value == nullptr) return std::nullopt;
      return *value;
    }
    case SettingKind::kEndpoint: {
      const std::string* tuningFile = FindTuningFile(settings, key.guid);
      if (tuningFile == nullptr) return std::nullopt;
      return *tuningFile;
    }
    case SettingKind::kProfileType:
      break;
  }
  return std::nullopt;
}

Json KeyToJson(const RuntimeSettings& settings, const SettingKey& key) {
  // The flag's form is that of the whole document's.
  const Json whole = SettingsToJson(settings);
  Json json = Json::object();
  switch (key.kind) {
    case SettingKind::kEnabled:
      json["enabled"] = whole["enabled"];
      break;
    case SettingKind::kSelectedProfile:
      json["selected_profile"] = whole["selected_profile"];
      break;
    case SettingKind::kSystemId:
      json["system_id"] = whole["system_id"];
      break;
    case SettingKind::kProfileValue:
    case SettingKind::kProfileType: {
      Json profile = Json::object();
      profile["type"] = TextToJson(key.type);
      if (key.kind == SettingKind::kProfileType) {
        profile["values"] = nullptr;
        for (const Json& listed : whole["profiles"]) {
          if (listed["type"] == profile["type"]) profile["values"] = listed["values"];
        }
      } else {
        Json value = Json::object();
        value["element"] = TextToJson(key.element);
        value["attribute"] = TextToJson(key.attribute);
        value["value"] = TextOrNull(KeyValue(settings, key));
        profile["values"] = Json::array({value});
      }
      json["profiles"] = Json::array({profile});
      break;
    }
    case SettingKind::kEndpoint: {
      Json endpoint = Json::object();
      endpoint["guid"] = TextToJson(key.guid);
      endpoint["tuning_file"] = TextOrNull(KeyValue(settings, key));
      json["peripherals"] = Json::array({endpoint});
      break;
    }
  }
  return json;
}

std::vector<SettingKey> TakeRemovals(Json& json) {
  std::vector<SettingKey> keys;
  if (!json.is_object()) return keys;
  const std::pair<const char*, SettingKind> singles[] = {
      {"enabled", SettingKind::kEnabled},
      {"selected_profile", SettingKind::kSelectedProfile},
      {"system_id", SettingKind::kSystemId}};
  for (const auto& single : singles) {
    const auto member = json.find(single.first);
    if (member == json.end() || !member->is_null()) continue;
    json.erase(member);
    keys.push_back(SettingKey{single.second, {}, {}, {}, {}});
  }
  const auto profiles = json.find("profiles");
  if (profiles != json.end() && profiles->is_array()) {
    Json kept = Json::array();
    for (Json& profile : *profiles) {
      std::string type;
      if (!profile.is_object() || !profile.contains("type") ||
          !TextFromJson(profile["type"], type) || !profile.contains("values")) {
        kept.push_back(profile);
        continue;
      }
      Json& values = profile["values"];
      if (values.is_null()) {
        keys.push_back(SettingKey{SettingKind::kProfileType, type, {}, {}, {}});
        continue;
      }
      if (values.is_array()) {
        Json keptValues = Json::array();
        for (Json& value : values) {
          std::string element;
          std::string attribute;
          if (value.is_object() && value.contains("value") && value["value"].is_null() &&
              value.contains("element") && TextFromJson(value["element"], element) &&
              value.contains("attribute") && TextFromJson(value["attribute"], attribute)) {
            keys.push_back(SettingKey{SettingKind::kProfileValue, type, element, attribute, {}});
          } else {
            keptValues.push_back(value);
          }
        }
        values = keptValues;
      }
      kept.push_back(profile);
    }
    *profiles = kept;
  }
  const auto peripherals = json.find("peripherals");
  if (peripherals != json.end() && peripherals->is_array()) {
    Json kept = Json::array();
    for (Json& endpoint : *peripherals) {
      std::string guid;
      if (endpoint.is_object() && endpoint.contains("tuning_file") &&
          endpoint["tuning_file"].is_null() && endpoint.contains("guid") &&
          TextFromJson(endpoint["guid"], guid)) {
        keys.push_back(SettingKey{SettingKind::kEndpoint, {}, {}, {}, guid});
      } else {
        kept.push_back(endpoint);
      }
    }
    *peripherals = kept;
  }
  return keys;
}

}  // namespace Tool
