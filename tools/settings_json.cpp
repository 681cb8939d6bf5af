/*
 * Converts settings to the JSON document that `show --json` prints and back. Both directions walk
 * the setting table for the single texts and share one form for a text: a JSON string, or an
 * object with its bytes in hex when they are not valid UTF-8. Reading goes part by part into a
 * fresh object, stops at the first error with a one-line reason, and hands the result over only
 * when the whole document was read.
 */
#include "tools/settings_json.h"

#include <cstdint>
#include <limits>

#include "platform/unicode.h"
#include "tools/setting_table.h"

namespace Tool {
namespace {

constexpr const char* kHexMember = "hex";
constexpr const char* kHexDigits = "0123456789abcdef";

// Takes lowercase digits only, the form TextToJson writes; "FF" is refused where "ff" is read. -1
// marks any other character.
int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// Reads the text member `name` of `object` into `text`; a missing member is an error.
bool ReadText(const Json& object, const char* name, std::string& text, std::string& error) {
  // `object` must be a JSON object, which callers check first. An empty string counts as present.
  const auto member = object.find(name);
  if (member == object.end() || !TextFromJson(*member, text)) {
    error = std::string("\"") + name + "\" is missing or not a text";
    return false;
  }
  return true;
}

// Reads an optional text member: absent or null leaves `text` empty.
bool ReadOptionalText(const Json& object, const char* name, std::optional<std::string>& text,
                      std::string& error) {
  // Null is accepted because SettingsToJson writes it for a setting that is not stored.
  const auto member = object.find(name);
  if (member == object.end() || member->is_null()) {
    text.reset();
    return true;
  }
  std::string value;
  if (!TextFromJson(*member, value)) {
    error = std::string("\"") + name + "\" is neither a text nor null";
    return false;
  }
  text = value;
  return true;
}

// Absent and null both mean not stored, which is distinct from false, stored as 0. A number
// written with a fraction, such as 1.0, is no integer in JSON and is refused.
bool ReadEnabled(const Json& json, RuntimeSettings& settings, std::string& error) {
  const auto member = json.find(kEnabledKey);
  if (member == json.end() || member->is_null()) {
    settings.enabled.reset();
  } else if (member->is_boolean()) {
    settings.enabled = member->get<bool>() ? 1 : 0;
  } else if (member->is_number_integer() &&
             member->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
             member->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) {
    settings.enabled = static_cast<std::int32_t>(member->get<std::int64_t>());
  } else {
    error = "\"enabled\" is neither true, false, null nor a 32-bit number";
    return false;
  }
  return true;
}

// A missing member gives an empty list, but null is an error here, unlike for the single settings.
bool ReadProfiles(const Json& json, RuntimeSettings& settings, std::string& error) {
  settings.profiles.clear();
  const auto member = json.find("profiles");
  if (member == json.end()) return true;
  if (!member->is_array()) {
    error = "\"profiles\" is not a list";
    return false;
  }
  for (const Json& entry : *member) {
    Profile profile;
    if (!entry.is_object() || !ReadText(entry, "type", profile.type, error)) {
      // ReadText sets its own reason when it fails, so an empty one means the entry was no object.
      // This relies on SettingsFromJson clearing `error` at the start.
      if (error.empty()) error = "a profile is not an object";
      return false;
    }
    const auto values = entry.find("values");
    if (values == entry.end() || !values->is_array()) {
      error = "a profile's \"values\" is missing or not a list";
      return false;
    }
    for (const Json& item : *values) {
      ProfileValue value;
      if (!item.is_object()) {
        error = "a profile value is not an object";
        return false;
      }
      // The reads stop at the first failure, so the reason names the first bad member.
      if (!ReadText(item, "element", value.element, error) ||
          !ReadText(item, "attribute", value.attribute, error) ||
          !ReadText(item, "value", value.value, error)) {
        return false;
      }
      profile.values.push_back(value);
    }
    settings.profiles.push_back(profile);
  }
  return true;
}

// Follows the rules of ReadProfiles: missing is empty, anything but a list is an error, and one
// bad entry fails the whole read.
bool ReadPeripherals(const Json& json, RuntimeSettings& settings, std::string& error) {
  settings.peripherals.clear();
  const auto member = json.find("peripherals");
  if (member == json.end()) return true;
  if (!member->is_array()) {
    error = "\"peripherals\" is not a list";
    return false;
  }
  for (const Json& entry : *member) {
    Peripheral peripheral;
    if (!entry.is_object()) {
      error = "a peripheral is not an object";
      return false;
    }
    if (!ReadText(entry, "guid", peripheral.guid, error) ||
        !ReadText(entry, "tuning_file", peripheral.tuning_file, error)) {
      return false;
    }
    settings.peripherals.push_back(peripheral);
  }
  return true;
}

}  // namespace

Json TextToJson(const std::string& text) {
  // A JSON string must be valid UTF-8, so other bytes need the hex form to survive the round trip.
  if (Platform::isValidUtf8(text)) return Json(text);
  std::string hex;
  hex.reserve(text.size() * 2);
  for (char byte : text) {
    // Where char is signed, a byte from 80 up is negative and would index outside the digit table
    // without this cast. Byte C3 gives 12 and 3, written "c3".
    const auto value = static_cast<unsigned char>(byte);
    hex.push_back(kHexDigits[value >> 4]);
    hex.push_back(kHexDigits[value & 0x0Fu]);
  }
  Json object = Json::object();
  object[kHexMember] = hex;
  return object;
}

// Accepts either form of a text and assigns `text` only on success. The hex form is also read for
// bytes that are valid UTF-8: {"hex":"41"} gives "A".
bool TextFromJson(const Json& json, std::string& text) {
  if (json.is_string()) {
    const std::string& value = json.get_ref<const std::string&>();
    if (!Platform::isValidUtf8(value)) return false;
    text = value;
    return true;
  }
  // The hex member must stand alone, so an object with further members is refused and not half
  // read.
  if (!json.is_object() || json.size() != 1) return false;
  const auto member = json.find(kHexMember);
  if (member == json.end() || !member->is_string()) return false;
  const std::string& hex = member->get_ref<const std::string&>();
  // Two digits make a byte; an even length also keeps hex[at + 1] within the string.
  if (hex.size() % 2 != 0) return false;
  std::string bytes;
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    const int high = HexValue(hex[at]);
    const int low = HexValue(hex[at + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  text = bytes;
  return true;
}

// Each top-level member is written even when nothing is stored, as null or an empty list, so two
// documents can be compared directly.
Json SettingsToJson(const RuntimeSettings& settings) {
  Json json = Json::object();
  // 0 and 1 become false and true, and any other number stays a number: 5 is written as 5.
  // ReadEnabled maps the booleans back to 1 and 0.
  if (!settings.enabled) {
    json[kEnabledKey] = nullptr;
  } else if (*settings.enabled == 0 || *settings.enabled == 1) {
    json[kEnabledKey] = *settings.enabled == 1;
  } else {
    json[kEnabledKey] = *settings.enabled;
  }
  for (const TextSettingRow& row : kTextSettingRows) {
    const std::optional<std::string>& text = settings.*(row.field);
    json[row.key] = text ? TextToJson(*text) : Json(nullptr);
  }
  Json profiles = Json::array();
  for (const Profile& profile : settings.profiles) {
    Json values = Json::array();
    for (const ProfileValue& value : profile.values) {
      Json item = Json::object();
      item["element"] = TextToJson(value.element);
      item["attribute"] = TextToJson(value.attribute);
      item["value"] = TextToJson(value.value);
      values.push_back(item);
    }
    Json entry = Json::object();
    entry["type"] = TextToJson(profile.type);
    entry["values"] = values;
    profiles.push_back(entry);
  }
  json["profiles"] = profiles;
  Json peripherals = Json::array();
  for (const Peripheral& peripheral : settings.peripherals) {
    Json entry = Json::object();
    entry["guid"] = TextToJson(peripheral.guid);
    entry["tuning_file"] = TextToJson(peripheral.tuning_file);
    peripherals.push_back(entry);
  }
  json["peripherals"] = peripherals;
  return json;
}

bool SettingsFromJson(const Json& json, RuntimeSettings& settings, std::string& error) {
  // Clears a reason left from an earlier call, which ReadProfiles would otherwise take for its
  // own.
  error.clear();
  if (!json.is_object()) {
    error = "the settings are not a JSON object";
    return false;
  }
  RuntimeSettings read;
  if (!ReadEnabled(json, read, error)) return false;
  for (const TextSettingRow& row : kTextSettingRows) {
    if (!ReadOptionalText(json, row.key, read.*(row.field), error)) return false;
  }
  if (!ReadProfiles(json, read, error) || !ReadPeripherals(json, read, error)) return false;
  // Reached only when each part was read, so a failed read leaves the caller's settings as they
  // were.
  settings = read;
  return true;
}

}  // namespace Tool
