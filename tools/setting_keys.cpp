/*
 * Translates the key of one setting between command words, its value in a RuntimeSettings and its
 * place in the tool's JSON. KeyFromWords parses words into a SettingKey and KeyWords goes the
 * other way. SingleKeys supplies the flag and text keys that StoredKeys and TakeRemovals walk, and
 * KeyValue looks a key up for StoredKeys and KeyToJson. A text key carries the store's element
 * name, so RowOf is needed to get back to the row with its command word, JSON member and field. No
 * state is kept between calls.
 */
#include "tools/setting_keys.h"

#include "store/format/settings_view.h"
#include "tools/setting_table.h"
#include "tools/shell_words.h"

namespace Tool {
namespace {

// The store's element of a row of the tool's table of text settings: the two tables name
// the same field of the view.
std::string ElementOf(const TextSettingRow& row) {
  for (const Store::Format::TextSetting& text : Store::Format::kTextSettings) {
    // Both fields are pointers to members of the settings view, so equality means the same field,
    // whatever the two tables call it.
    if (text.field == row.field) return text.element;
  }
  return std::string();
}

// The row of the text setting whose element is `element`, or null.
const TextSettingRow* RowOf(const std::string& element) {
  for (const TextSettingRow& row : kTextSettingRows) {
    if (ElementOf(row) == element) return &row;
  }
  return nullptr;
}

// The row whose command word is `word`, or null.
const TextSettingRow* RowOfWord(const std::string& word) {
  for (const TextSettingRow& row : kTextSettingRows) {
    if (word == row.command) return &row;
  }
  return nullptr;
}

bool IsKindWord(const std::string& word) {
  return word == kEnabledWord || RowOfWord(word) != nullptr || word == kInfoWord ||
         word == kPeripheralWord;
}

SettingKey TextKey(const TextSettingRow& row) {
  return SettingKey{SettingKind::kText, {}, ElementOf(row), {}, {}};
}

Json TextOrNull(const std::optional<std::string>& text) {
  return text ? TextToJson(*text) : Json(nullptr);
}

}  // namespace

// Returns the key, or nullopt with `error` set; `error` is left untouched on success. `wholeType`
// also admits the two-word form `info TYPE`, which names a profile type with all its values.
std::optional<SettingKey> KeyFromWords(const std::vector<std::string>& given, bool wholeType,
                                       std::string& error) {
  std::vector<std::string> words = given;
  // One argument holding a whole key, quoted as `list` prints it.
  if (words.size() == 1 && !IsKindWord(words[0])) {
    std::optional<std::vector<std::string>> split = SplitWords(words[0]);
    // A split that fails or gives a single word leaves the argument whole, so the unknown-key
    // message below quotes it as it was typed.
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
  } else if (const TextSettingRow* row = RowOfWord(kind)) {
    // `wholeType` is tested here, so without it `info TYPE` falls to the next branch, which
    // expects 4 words, and is reported as having 2.
    key = TextKey(*row);
  } else if (kind == kInfoWord && words.size() == 2 && wholeType) {
    key.kind = SettingKind::kProfileType;
    key.type = words[1];
    expected = 2;
  } else if (kind == kInfoWord) {
    key.kind = SettingKind::kProfileValue;
    expected = 4;
    // The count is checked before indexing; with a wrong count the key stays partly filled and the
    // common check below rejects it.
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
  // Catches surplus words as well as missing ones: `enabled 1` has 2 words where 1 is expected.
  if (words.size() != expected) {
    error = "the key " + JoinWords(words) + " has " + std::to_string(words.size()) + " word(s); " +
            usage;
    return std::nullopt;
  }
  return key;
}

// The words KeyFromWords would parse back into the same key; a kProfileType key needs `wholeType`
// set there.
std::vector<std::string> KeyWords(const SettingKey& key) {
  switch (key.kind) {
    case SettingKind::kEnabled:
      return {kEnabledWord};
    case SettingKind::kText: {
      const TextSettingRow* row = RowOf(key.element);
      // An element that no row claims stands for itself, so the key can still be printed.
      return {row != nullptr ? row->command : key.element};
    }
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

// The keys that need no type, element or identifier from the user: the flag first, then the text
// settings in table order.
std::vector<SettingKey> SingleKeys() {
  std::vector<SettingKey> keys{SettingKey{SettingKind::kEnabled, {}, {}, {}, {}}};
  for (const TextSettingRow& row : kTextSettingRows) keys.push_back(TextKey(row));
  return keys;
}

// Lists the keys that have a value: single settings first, then profile values and endpoints in
// the order the view holds them.
std::vector<SettingKey> StoredKeys(const RuntimeSettings& settings) {
  std::vector<SettingKey> keys;
  for (const SettingKey& key : SingleKeys()) {
    // Tests whether a value is present, not whether it is empty: a text stored as an empty string
    // is still listed.
    if (KeyValue(settings, key)) keys.push_back(key);
  }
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

// The value as text, or nullopt when the settings hold none. A kProfileType key also gives
// nullopt, since it stands for many values and not one.
std::optional<std::string> KeyValue(const RuntimeSettings& settings, const SettingKey& key) {
  switch (key.kind) {
    case SettingKind::kEnabled:
      if (!settings.enabled) return std::nullopt;
      return std::to_string(*settings.enabled);
    case SettingKind::kText: {
      const TextSettingRow* row = RowOf(key.element);
      if (row == nullptr) return std::nullopt;
      return settings.*(row->field);
    }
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

// Builds a document in the shape of the whole settings' JSON that holds just this key. A profile
// value, profile type or endpoint that is not stored still appears, with null in place of its
// value.
Json KeyToJson(const RuntimeSettings& settings, const SettingKey& key) {
  // The flag's form is that of the whole document's.
  const Json whole = SettingsToJson(settings);
  Json json = Json::object();
  switch (key.kind) {
    case SettingKind::kEnabled:
      json[kEnabledKey] = whole[kEnabledKey];
      break;
    case SettingKind::kText: {
      const TextSettingRow* row = RowOf(key.element);
      if (row != nullptr) json[row->key] = whole[row->key];
      break;
    }
    case SettingKind::kProfileValue:
    case SettingKind::kProfileType: {
      Json profile = Json::object();
      profile["type"] = TextToJson(key.type);
      if (key.kind == SettingKind::kProfileType) {
        // Stays null unless the type is listed, which is the same form TakeRemovals reads as the
        // removal of a whole type.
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

// Moves the removals out of `json`: a null value becomes a key in the result and its entry is
// dropped, so what remains holds the values to store. Entries of an unexpected shape are left in
// place and yield no key. Anything but an object gives no keys.
std::vector<SettingKey> TakeRemovals(Json& json) {
  std::vector<SettingKey> keys;
  if (!json.is_object()) return keys;
  for (const SettingKey& key : SingleKeys()) {
    // The row is found without a null check because SingleKeys built the key from a row of the
    // same table.
    const std::string member =
        key.kind == SettingKind::kEnabled ? kEnabledKey : RowOf(key.element)->key;
    const auto found = json.find(member);
    if (found == json.end() || !found->is_null()) continue;
    json.erase(found);
    keys.push_back(key);
  }
  const auto profiles = json.find("profiles");
  if (profiles != json.end() && profiles->is_array()) {
    Json kept = Json::array();
    for (Json& profile : *profiles) {
      std::string type;
      // `contains` has to come before the index: indexing a missing member of a mutable Json
      // object adds it as null, and a profile without "values" would then read as a removal of the
      // whole type.
      if (!profile.is_object() || !profile.contains("type") ||
          !TextFromJson(profile["type"], type) || !profile.contains("values")) {
        kept.push_back(profile);
        continue;
      }
      Json& values = profile["values"];
      if (values.is_null()) {
        // The profile is not kept, so the type's removal leaves no entry behind.
        keys.push_back(SettingKey{SettingKind::kProfileType, type, {}, {}, {}});
        continue;
      }
      if (values.is_array()) {
        Json keptValues = Json::array();
        for (Json& value : values) {
          std::string element;
          std::string attribute;
          // With values `[{element e, attribute a, value null}, {element e, attribute b, value
          // "1"}]`, the first becomes a kProfileValue key and the second is kept.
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
      // Kept even when its values were all removals; the profile then stays with an empty array.
      kept.push_back(profile);
    }
    *profiles = kept;
  }
  const auto peripherals = json.find("peripherals");
  if (peripherals != json.end() && peripherals->is_array()) {
    Json kept = Json::array();
    for (Json& endpoint : *peripherals) {
      std::string guid;
      // An endpoint lacking "tuning_file" is kept, not removed: only an explicit null asks for
      // removal.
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
