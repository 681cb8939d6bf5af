// Merging with indexes: one pass over the document finds the elements that the loads reach,
// and each setting then costs a lookup, so 100,000 endpoints take one pass too.
#include "store/format/settings_merge.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/format/lookup.h"
#include "store/format/names.h"

namespace Store {
namespace Format {
namespace {

using Orlo::XmlAttribute;
using Orlo::XmlElement;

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

void MergeProfiles(XmlElement& root, const std::vector<Profile>& profiles) {
  // Where each value goes: the element the load reaches, or a new one in the first profile
  // of the type (where the store puts a new value of that type).
  ProfileIndex index = IndexProfiles(root);
  for (const Profile& profile : profiles) {
    XmlElement*& first = index.firstOfType[profile.type];
    if (first == nullptr) {
      first = &AppendElement(root, kProfileElement);
      SetAttribute(*first, kTypeAttribute, profile.type);
    }
    std::map<std::string, XmlElement*>& names = index.holders[profile.type];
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
  // The endpoint each identifier's load reaches: the first of it.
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

}  // namespace

void MergeSettings(XmlElement& root, const RuntimeSettings& settings) {
  if (settings.enabled) SetScalar(root, kEnabledElement, std::to_string(*settings.enabled));
  for (const TextSetting& text : kTextSettings) {
    const std::optional<std::string>& value = settings.*(text.field);
    if (value) SetScalar(root, text.element, *value);
  }
  MergeProfiles(root, settings.profiles);
  MergePeripherals(root, settings.peripherals);
}

}  // namespace Format
}  // namespace Store
