// Reading a runtime document's settings by the same rules as the store's loads: the first
// element and the first attribute of a name answer, later ones of the same name are never
// reached.
#include "tools/runtime_settings.h"

#include <algorithm>

#include "store/runtime_store.h"

namespace Tool {
namespace {

using Orlo::XmlAttribute;
using Orlo::XmlElement;

// The file's element and attribute names, as the store writes them.
constexpr const char* kEnabledElement = "kavix_enabled";
constexpr const char* kProfileElement = "selected_profile";
constexpr const char* kSystemIdElement = "system_id";
constexpr const char* kValueAttribute = "value";
constexpr const char* kProfileInfoElement = "profile";
constexpr const char* kTypeAttribute = "type";
constexpr const char* kPeripheralElement = "peripheral";
constexpr const char* kEndpointElement = "endpoint";
constexpr const char* kGuidAttribute = "guid";
constexpr const char* kTuningFileAttribute = "tuning_file";

// The "value" attribute of the first direct child named `name`, as the scalar loads read it.
const XmlAttribute* FindScalar(const XmlElement& root, const char* name) {
  const XmlElement* element = root.findChild(name);
  return element == nullptr ? nullptr : element->findAttribute(kValueAttribute);
}

std::optional<std::string> ScalarText(const XmlElement& root, const char* name) {
  const XmlAttribute* attribute = FindScalar(root, name);
  if (attribute == nullptr) return std::nullopt;
  return attribute->value;
}

// The profile type of `element`, or null when it is no "profile" element with a type.
const std::string* ProfileType(const XmlElement& element) {
  if (element.name != kProfileInfoElement) return nullptr;
  const XmlAttribute* type = element.findAttribute(kTypeAttribute);
  return type == nullptr ? nullptr : &type->value;
}

// Whether an element of profile `profile` is the one a load reaches for its name: the first
// of that name in the first profile of the type that holds the name at all.
bool AnswersLoads(const XmlElement& root, const XmlElement& profile, const XmlElement& info,
                  const std::string& type) {
  for (const XmlElement* candidate : root.children) {
    const std::string* candidateType = ProfileType(*candidate);
    if (candidateType == nullptr || *candidateType != type) continue;
    const XmlElement* first = candidate->findChild(info.name);
    if (first != nullptr) return candidate == &profile && first == &info;
  }
  return false;
}

Profile& ProfileOfType(std::vector<Profile>& profiles, const std::string& type) {
  auto found = std::find_if(profiles.begin(), profiles.end(),
                            [&type](const Profile& profile) { return profile.type == type; });
  if (found != profiles.end()) return *found;
  profiles.push_back(Profile{type, {}});
  return profiles.back();
}

void ReadProfiles(const XmlElement& root, RuntimeSettings& settings) {
  for (const XmlElement* profile : root.children) {
    const std::string* type = ProfileType(*profile);
    if (type == nullptr) continue;
    Profile& listed = ProfileOfType(settings.profiles, *type);
    for (const XmlElement* info : profile->children) {
      if (!AnswersLoads(root, *profile, *info, *type)) continue;
      for (const XmlAttribute* attribute : info->attributes) {
        if (info->findAttribute(attribute->name) != attribute) continue;
        listed.values.push_back(ProfileValue{info->name, attribute->name, attribute->value});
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
  std::vector<const std::string*> seen;
  for (const XmlElement* endpoint : peripheral->children) {
    if (endpoint->name != kEndpointElement) continue;
    const XmlAttribute* guid = endpoint->findAttribute(kGuidAttribute);
    if (guid == nullptr) continue;
    // Only the first endpoint of an identifier answers, with or without a tuning file.
    if (std::any_of(seen.begin(), seen.end(),
                    [guid](const std::string* other) { return *other == guid->value; })) {
      continue;
    }
    seen.push_back(&guid->value);
    const XmlAttribute* tuningFile = endpoint->findAttribute(kTuningFileAttribute);
    if (tuningFile == nullptr) continue;
    settings.peripherals.push_back(Peripheral{guid->value, tuningFile->value});
  }
}

}  // namespace

RuntimeSettings SettingsFromDocument(const XmlElement& root) {
  RuntimeSettings settings;
  if (const XmlAttribute* enabled = FindScalar(root, kEnabledElement)) {
    settings.enabled = Store::ParseFlagValue(enabled->value);
  }
  settings.selected_profile = ScalarText(root, kProfileElement);
  settings.system_id = ScalarText(root, kSystemIdElement);
  ReadProfiles(root, settings);
  ReadPeripherals(root, settings);
  return settings;
}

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

const std::string* FindTuningFile(const RuntimeSettings& settings, const std::string& guid) {
  for (const Peripheral& peripheral : settings.peripherals) {
    if (peripheral.guid == guid) return &peripheral.tuning_file;
  }
  return nullptr;
}

}  // namespace Tool
