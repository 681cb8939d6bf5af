// Merging with indexes: one pass over the document finds the elements that the loads reach,
// and each imported setting then costs a lookup, so 100,000 endpoints take one pass too.
#include "tools/settings_import.h"

#include <map>
#include <memory>
#include <utility>

#include "store/runtime_store.h"
#include "tools/runtime_file_names.h"
#include "tools/setting_refusals.h"

namespace Tool {
namespace {

using Orlo::XmlAttribute;
using Orlo::XmlElement;

using namespace FileNames;

// The members of a settings document, as `show --json` prints them.
constexpr const char* kMembers[] = {"enabled", "selected_profile", "system_id", "profiles",
                                    "peripherals"};

void Refuse(std::vector<std::string>& refusals, const std::string& where,
            const std::string& refusal) {
  if (!refusal.empty()) refusals.push_back(where + ": " + refusal);
}

// Gives `element` the attribute `name` = `value`: the first of that name changes, or one is
// added last.
void SetAttribute(XmlElement& element, const char* name, const std::string& value) {
  if (XmlAttribute* attribute = element.findAttribute(name)) {
    attribute->value = value;
    return;
  }
  std::unique_ptr<XmlAttribute> added(element.makeAttribute(name, value));
  element.appendAttribute(added.get());
  added.release();
}

XmlElement& AppendElement(XmlElement& parent, const std::string& name) {
  std::unique_ptr<XmlElement> added(parent.makeElement(name));
  parent.appendChild(added.get());
  return *added.release();
}

XmlElement& ChildOf(XmlElement& parent, const char* name) {
  XmlElement* child = parent.findChild(name);
  return child != nullptr ? *child : AppendElement(parent, name);
}

void SetScalar(XmlElement& root, const char* name, const std::string& value) {
  SetAttribute(ChildOf(root, name), kValueAttribute, value);
}

// The first element of each name among a profile's children, as the loads reach them.
using NameIndex = std::map<std::string, XmlElement*>;

void MergeProfiles(XmlElement& root, const std::vector<Profile>& profiles) {
  // The first profile of each type: where the store puts a new value of that type.
  std::map<std::string, XmlElement*> firstOfType;
  // For each profile type, the first profile that holds each element name.
  std::map<std::string, NameIndex> holders;
  for (XmlElement* child : root.children) {
    if (child->name != kProfileElement) continue;
    const XmlAttribute* type = child->findAttribute(kTypeAttribute);
    if (type == nullptr) continue;
    firstOfType.emplace(type->value, child);
    NameIndex& names = holders[std::string(type->value)];
    for (XmlElement* info : child->children) names.emplace(info->name, info);
  }
  for (const Profile& profile : profiles) {
    XmlElement*& first = firstOfType[profile.type];
    if (first == nullptr) {
      first = &AppendElement(root, kProfileElement);
      SetAttribute(*first, kTypeAttribute, profile.type);
    }
    NameIndex& names = holders[profile.type];
    for (const ProfileValue& value : profile.values) {
      XmlElement*& info = names[value.element];
      if (info == nullptr) info = &AppendElement(*first, value.element);
      SetAttribute(*info, value.attribute.c_str(), value.value);
    }
  }
}

void MergePeripherals(XmlElement& root, const std::vector<Peripheral>& peripherals) {
  if (peripherals.empty()) return;
  XmlElement& peripheral = ChildOf(root, kPeripheralElement);
  std::map<std::string, XmlElement*> endpoints;
  for (XmlElement* child : peripheral.children) {
    if (child->name != kEndpointElement) continue;
    if (const XmlAttribute* guid = child->findAttribute(kGuidAttribute)) {
      endpoints.emplace(guid->value, child);
    }
  }
  for (const Peripheral& wanted : peripherals) {
    XmlElement*& endpoint = endpoints[wanted.guid];
    if (endpoint == nullptr) {
      endpoint = &AppendElement(peripheral, kEndpointElement);
      SetAttribute(*endpoint, kGuidAttribute, wanted.guid);
    }
    SetAttribute(*endpoint, kTuningFileAttribute, wanted.tuning_file);
  }
}

std::string ProfileKey(const std::string& type, const ProfileValue& value) {
  return "profile type " + ShownText(type) + ", element " + ShownText(value.element) +
         ", attribute " + ShownText(value.attribute);
}

}  // namespace

std::vector<std::string> ImportRefusals(const Json& json, RuntimeSettings& settings) {
  std::vector<std::string> refusals;
  std::string shape;
  if (!SettingsFromJson(json, settings, shape)) {
    refusals.push_back("not a settings document: " + shape);
    return refusals;
  }
  for (const auto& member : json.items()) {
    bool known = false;
    for (const char* name : kMembers) known = known || member.key() == name;
    if (!known) refusals.push_back("unknown member \"" + member.key() + "\"");
  }
  if (settings.selected_profile) {
    Refuse(refusals, "selected_profile", ValueRefusal("the profile", *settings.selected_profile));
  }
  if (settings.system_id) {
    Refuse(refusals, "system_id", ValueRefusal("the system identifier", *settings.system_id));
  }
  for (const Profile& profile : settings.profiles) {
    Refuse(refusals, "profiles", ValueRefusal("the profile type", profile.type));
    for (const ProfileValue& value : profile.values) {
      const std::string where = "profiles: " + ProfileKey(profile.type, value);
      Refuse(refusals, where, ElementNameRefusal(value.element));
      Refuse(refusals, where, AttributeNameRefusal(value.attribute));
      Refuse(refusals, where, ValueRefusal("the value", value.value));
    }
  }
  for (const Peripheral& peripheral : settings.peripherals) {
    const std::string where = "peripherals: endpoint " + ShownText(peripheral.guid);
    Refuse(refusals, where, ValueRefusal("the endpoint identifier", peripheral.guid));
    Refuse(refusals, where, ValueRefusal("the tuning file", peripheral.tuning_file));
  }
  return refusals;
}

void MergeSettings(XmlElement& root, const RuntimeSettings& settings) {
  if (settings.enabled) SetScalar(root, kEnabledElement, std::to_string(*settings.enabled));
  if (settings.selected_profile) {
    SetScalar(root, kSelectedProfileElement, *settings.selected_profile);
  }
  if (settings.system_id) SetScalar(root, kSystemIdElement, *settings.system_id);
  MergeProfiles(root, settings.profiles);
  MergePeripherals(root, settings.peripherals);
}

std::vector<std::string> UnreproducedSettings(const RuntimeSettings& wanted,
                                              const RuntimeSettings& got) {
  std::vector<std::string> missing;
  if (wanted.enabled && got.enabled != wanted.enabled) missing.push_back("enabled");
  if (wanted.selected_profile && got.selected_profile != wanted.selected_profile) {
    missing.push_back("selected_profile");
  }
  if (wanted.system_id && got.system_id != wanted.system_id) missing.push_back("system_id");

  std::map<std::pair<std::string, std::pair<std::string, std::string>>, const std::string*> values;
  for (const Profile& profile : got.profiles) {
    for (const ProfileValue& value : profile.values) {
      values.emplace(std::make_pair(profile.type, std::make_pair(value.element, value.attribute)),
                     &value.value);
    }
  }
  for (const Profile& profile : wanted.profiles) {
    for (const ProfileValue& value : profile.values) {
      const auto found =
          values.find(std::make_pair(profile.type, std::make_pair(value.element, value.attribute)));
      if (found == values.end() || *found->second != value.value) {
        missing.push_back("profiles: " + ProfileKey(profile.type, value) +
                          " (listed more than once with different values; the last is stored)");
      }
    }
  }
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
