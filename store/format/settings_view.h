// A read-only view of every setting of a runtime document, as the library's loads answer
// them: one entry per key, in the order of the file. What the tool's show, export and watch
// print. Field names are the file's own names ("selected_profile").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/format/names.h"
#include "xml/xml_element.h"

namespace Store {
namespace Format {

// One value of a profile type: what LoadProfileInfo(type, element, attribute) returns.
struct ProfileValue {
  std::string element;
  std::string attribute;
  std::string value;
};

// The values stored under one profile type, gathered from every "profile" element of that
// type, in file order.
struct Profile {
  std::string type;
  std::vector<ProfileValue> values;
};

// One endpoint: what LoadSelectedPeripheral(guid) returns.
struct Peripheral {
  std::string guid;
  std::string tuning_file;
};

struct RuntimeSettings {
  // The number LoadKavixEnable returns; empty when no flag is stored (the load would store
  // "1" and return 1).
  std::optional<std::int32_t> enabled;
  // What LoadSelectedProfile returns; empty for NULL.
  std::optional<std::string> selected_profile;
  // The system identifier, read as the library stores it (no export loads it).
  std::optional<std::string> system_id;
  // Profile types in the order of their first "profile" element. A key (type, element,
  // attribute) is listed once, with the value that the load answers, keys the loads never
  // reach (shadowed by an earlier element or attribute of the same name) are left out.
  std::vector<Profile> profiles;
  // Endpoints of the first "peripheral" element, each identifier once, with the tuning file
  // the load answers; an endpoint whose load answers NULL is left out.
  std::vector<Peripheral> peripherals;
};

// The settings that are one text each (a direct child of the root with a "value" attribute),
// one row per setting: what the view and the merge walk. A new text setting is a row here,
// its name in names.h and its field above.
struct TextSetting {
  const char* element;
  std::optional<std::string> RuntimeSettings::*field;
};
inline constexpr TextSetting kTextSettings[] = {
    {kSelectedProfileElement, &RuntimeSettings::selected_profile},
    {kSystemIdElement, &RuntimeSettings::system_id},
};

// The settings held by the runtime document under `root` (its root element).
RuntimeSettings SettingsFromDocument(const Orlo::XmlElement& root);

// The value listed for a key, or null.
const std::string* FindProfileValue(const RuntimeSettings& settings, const std::string& type,
                                    const std::string& element, const std::string& attribute);
// The tuning file listed for an endpoint, or null.
const std::string* FindTuningFile(const RuntimeSettings& settings, const std::string& guid);

}  // namespace Format
}  // namespace Store
