// Reading a runtime document's settings by the store's own lookups (lookup.h): the first
// element and the first attribute of a name answer, later ones of the same name are never
// reached.
#include "store/format/settings_view.h"

#include <algorithm>
#include <map>
#include <set>

#include "store/format/flag_value.h"
#include "store/format/lookup.h"
#include "store/format/names.h"

namespace Store {
namespace Format {
namespace {

using Orlo::XmlAttribute;
using Orlo::XmlElement;

// Keeps a missing setting apart from an empty one: no attribute gives nullopt, while value=""
// gives an optional that holds an empty string.
std::optional<std::string> ScalarText(const XmlElement& root, const char* name) {
  const XmlAttribute* attribute = ScalarValue(root, name);
  if (attribute == nullptr) return std::nullopt;
  return std::string(attribute->value);
}

// Walks the profiles in file order and keeps only what the index names as the holder of each
// element name within a type. The `at` lookups throw if a key is missing, so IndexProfiles must
// cover every type and element name that this walk meets.
void ReadProfiles(const XmlElement& root, RuntimeSettings& settings) {
  const ProfileIndex index = IndexProfiles(root);
  std::map<std::string, std::size_t> listedAt;  // type -> its index in settings.profiles
  for (const XmlElement* profile : root.children) {
    const Orlo::ByteString* type = ProfileType(*profile);
    if (type == nullptr) continue;
    const std::string typeText(*type);
    // With types a, b, a, the third emplace inserts nothing and yields index 0, so its values join
    // the first a. Indexes survive the growth of the vector, but not an erase, so empty profiles
    // are dropped only after the walk.
    const auto placed = listedAt.emplace(typeText, settings.profiles.size());
    if (placed.second) settings.profiles.push_back(Profile{typeText, {}});
    Profile& listed = settings.profiles[placed.first->second];
    const std::map<std::string, XmlElement*>& names = index.holders.at(typeText);
    for (const XmlElement* info : profile->children) {
      // Compares addresses, so an element is taken whole or skipped whole. Where two profiles of a
      // type both hold "eq", the one that is not the holder adds nothing, not even an attribute
      // that the other lacks.
      if (names.at(std::string(info->name)) != info) continue;
      for (const XmlAttribute* attribute : info->attributes) {
        // For gain="1" gain="2", the lookup made for the second returns the first, the addresses
        // differ and only "1" is listed.
        if (info->findAttribute(attribute->name) != attribute) continue;
        listed.values.push_back(ProfileValue{std::string(info->name), std::string(attribute->name),
                                             std::string(attribute->value)});
      }
    }
  }
  // A type whose every element is shadowed answers nothing of its own.
  settings.profiles.erase(
      std::remove_if(settings.profiles.begin(), settings.profiles.end(),
                     [](const Profile& profile) { return profile.values.empty(); }),
      settings.profiles.end());
}

void ReadPeripherals(const XmlElement& root, RuntimeSettings& settings) {
  const XmlElement* peripheral = root.findChild(kPeripheralElement);
  if (peripheral == nullptr) return;
  std::set<std::string> seen;
  for (const XmlElement* endpoint : peripheral->children) {
    const Orlo::ByteString* guid = EndpointGuid(*endpoint);
    if (guid == nullptr) continue;
    // Only the first endpoint of an identifier answers, with or without a tuning file.
    if (!seen.emplace(*guid).second) continue;
    // Comes after the identifier is marked as seen: an endpoint without a tuning file followed by
    // one of the same identifier with a file lists neither.
    const XmlAttribute* tuningFile = endpoint->findAttribute(kTuningFileAttribute);
    if (tuningFile == nullptr) continue;
    settings.peripherals.push_back(Peripheral{std::string(*guid), std::string(tuningFile->value)});
  }
}

}  // namespace

RuntimeSettings SettingsFromDocument(const XmlElement& root) {
  RuntimeSettings settings;
  if (const XmlAttribute* enabled = ScalarValue(root, kEnabledElement)) {
    settings.enabled = ParseFlagValue(enabled->value);
  }
  for (const TextSetting& text : kTextSettings) {
    // `field` is a pointer to member, so each row of the table fills its own field; a setting that
    // is not stored leaves it empty.
    settings.*(text.field) = ScalarText(root, text.element);
  }
  ReadProfiles(root, settings);
  ReadPeripherals(root, settings);
  return settings;
}

// The pointer returned points into `settings` and lasts only as long as that value stays in place.
// A stored empty string gives a non-null pointer, so test for null and not for emptiness.
const std::string* FindProfileValue(const RuntimeSettings& settings, const std::string& type,
                                    const std::string& element, const std::string& attribute) {
  for (const Profile& profile : settings.profiles) {
    if (profile.type != type) continue;
    for (const ProfileValue& value : profile.values) {
      if (value.element == element && value.attribute == attribute) return &value.value;
    }
  }
  return nullptr;
}

// The result points into `settings`, as with FindProfileValue; the first entry of the identifier
// answers.
const std::string* FindTuningFile(const RuntimeSettings& settings, const std::string& guid) {
  for (const Peripheral& peripheral : settings.peripherals) {
    if (peripheral.guid == guid) return &peripheral.tuning_file;
  }
  return nullptr;
}

}  // namespace Format
}  // namespace Store
