// Reading a runtime document's settings by the same rules as the store's loads: the first
// element and the first attribute of a name answer, later ones of the same name are never
// reached.
#include "tools/runtime_settings.h"

#include <algorithm>
#include <map>
#include <set>

#include "store/runtime_store.h"
#include "tools/runtime_file_names.h"

namespace Tool {
namespace {

using Orlo::XmlAttribute;
using Orlo::XmlElement;

using namespace FileNames;

// The "value" attribute of the first direct child named `name`, as the scalar loads read it.
const XmlAttribute* FindScalar(const XmlElement& root, const char* name) {
  const XmlElement* element = root.findChild(name);
  return element == nullptr ? nullptr : element->findAttribute(kValueAttribute);
}

std::optional<std::string> ScalarText(const XmlElement& root, const char* name) {
  const XmlAttribute* attribute = FindScalar(root, name);
  if (attribute == nullptr) return std::nullopt;
  return std::string(attribute->value);
}

// The profile type of `element`, or null when it is no "profile" element with a type.
const std::pmr::string* ProfileType(const XmlElement& element) {
  if (element.name != kProfileElement) return nullptr;
  const XmlAttribute* type = element.findAttribute(kTypeAttribute);
  return type == nullptr ? nullptr : &type->value;
}

// For each profile type, the element that a load reaches for each name: the first of that
// name in the first profile of the type that holds the name at all. Found in one pass, so
// that a file with many values costs no more than reading it.
using Holders = std::map<std::string, std::map<std::string, const XmlElement*>>;

Holders FirstHolders(const XmlElement& root) {
  Holders holders;
  for (const XmlElement* profile : root.children) {
    const std::pmr::string* type = ProfileType(*profile);
    if (type == nullptr) continue;
    std::map<std::string, const XmlElement*>& names = holders[std::string(*type)];
    for (const XmlElement* info : profile->children) names.emplace(info->name, info);
  }
  return holders;
}

void ReadProfiles(const XmlElement& root, RuntimeSettings& settings) {
  const Holders holders = FirstHolders(root);
  std::map<std::string, std::size_t> listedAt;  // type -> its index in settings.profiles
  for (const XmlElement* profile : root.children) {
    const std::pmr::string* type = ProfileType(*profile);
    if (type == nullptr) continue;
    const std::string typeText(*type);
    const auto placed = listedAt.emplace(typeText, settings.profiles.size());
    if (placed.second) settings.profiles.push_back(Profile{typeText, {}});
    Profile& listed = settings.profiles[placed.first->second];
    const std::map<std::string, const XmlElement*>& names = holders.at(typeText);
    for (const XmlElement* info : profile->children) {
      if (names.at(std::string(info->name)) != info) continue;
      for (const XmlAttribute* attribute : info->attributes) {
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
    if (endpoint->name != kEndpointElement) continue;
    const XmlAttribute* guid = endpoint->findAttribute(kGuidAttribute);
    if (guid == nullptr) continue;
    // Only the first endpoint of an identifier answers, with or without a tuning file.
    if (!seen.emplace(guid->value).second) continue;
    const XmlAttribute* tuningFile = endpoint->findAttribute(kTuningFileAttribute);
    if (tuningFile == nullptr) continue;
    settings.peripherals.push_back(
        Peripheral{std::string(guid->value), std::string(tuningFile->value)});
  }
}

}  // namespace

RuntimeSettings SettingsFromDocument(const XmlElement& root) {
  RuntimeSettings settings;
  if (const XmlAttribute* enabled = FindScalar(root, kEnabledElement)) {
    settings.enabled = Store::ParseFlagValue(enabled->value);
  }
  settings.selected_profile = ScalarText(root, kSelectedProfileElement);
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
