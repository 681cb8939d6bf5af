// The edits, each one walk: a batch finds its places with maps built in that walk, so an
// import of 100,000 endpoints costs no more walks than a store of one.
#include "store/format/setting_edits.h"

#include <map>
#include <set>
#include <string_view>

#include "store/format/lookup.h"
#include "store/format/names.h"
#include "store/format/settings_view.h"
#include "store/format/tree_edits.h"

namespace Store {
namespace Format {
namespace {

using Orlo::XmlElement;

// One element to store in a profile: its name and its attributes in the order listed.
struct ElementToStore {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;

  void set(const std::string& attribute, const std::string& value) {
    for (auto& listed : attributes) {
      if (listed.first == attribute) {
        listed.second = value;
        return;
      }
    }
    attributes.emplace_back(attribute, value);
  }
};

// The elements to store under one type, in the order their names are first listed.
struct TypeToStore {
  std::string type;
  std::vector<ElementToStore> elements;
  std::map<std::string, std::size_t> at;  // element name -> its index in `elements`

  void add(const ProfileValue& value) {
    const auto placed = at.emplace(value.element, elements.size());
    if (placed.second) elements.push_back(ElementToStore{value.element, {}});
    elements[placed.first->second].set(value.attribute, value.value);
  }
};

std::vector<TypeToStore> GroupByType(const std::vector<Profile>& profiles) {
  std::vector<TypeToStore> types;
  std::map<std::string, std::size_t> at;
  for (const Profile& profile : profiles) {
    for (const ProfileValue& value : profile.values) {
      const auto placed = at.emplace(profile.type, types.size());
      if (placed.second) types.push_back(TypeToStore{profile.type, {}, {}});
      types[placed.first->second].add(value);
    }
  }
  return types;
}

// The first profile of each type, found in one walk.
std::map<std::string, XmlElement*, std::less<>> FirstProfiles(XmlElement& root) {
  std::map<std::string, XmlElement*, std::less<>> first;
  for (XmlElement* child : root.children) {
    if (const Orlo::ByteString* type = ProfileType(*child))
      first.emplace(std::string(*type), child);
  }
  return first;
}

void StoreType(XmlElement& root, XmlElement* profile, const TypeToStore& wanted) {
  if (profile == nullptr) {
    profile = &AppendElement(root, kProfileElement);
    AppendAttribute(*profile, kTypeAttribute, wanted.type);
  } else {
    // Every element of a stored name goes, not only the first: a later one would answer the
    // next load in place of the stored value.
    RemoveEach(profile->children, [&wanted](const XmlElement& info) {
      return wanted.at.count(std::string(info.name)) != 0;
    });
  }
  for (const ElementToStore& element : wanted.elements) {
    XmlElement& info = AppendElement(*profile, element.name);
    for (const auto& attribute : element.attributes) {
      AppendAttribute(info, attribute.first, attribute.second);
    }
  }
}

}  // namespace

void StoreScalar(XmlElement& root, const char* element, const std::string& value) {
  XmlElement& setting = ChildOf(root, element);
  // Every "value" attribute goes, not only the first: a later one would answer the next load
  // in place of the stored text.
  RemoveAttributes(setting, kValueAttribute);
  AppendAttribute(setting, kValueAttribute, value);
}

void StoreProfileValues(XmlElement& root, const std::vector<Profile>& profiles) {
  const std::vector<TypeToStore> types = GroupByType(profiles);
  if (types.empty()) return;
  const std::map<std::string, XmlElement*, std::less<>> first = FirstProfiles(root);
  for (const TypeToStore& wanted : types) {
    const auto found = first.find(wanted.type);
    StoreType(root, found == first.end() ? nullptr : found->second, wanted);
  }
}

void StoreProfileValue(XmlElement& root, const std::string& type, const std::string& element,
                       const std::string& attribute, const std::string& value) {
  StoreProfileValues(root, {Profile{type, {ProfileValue{element, attribute, value}}}});
}

void StoreTuningFiles(XmlElement& root, const std::vector<Peripheral>& peripherals) {
  if (peripherals.empty()) return;
  // Each identifier once, with its last tuning file, in the place of its first.
  std::vector<Peripheral> wanted;
  std::map<std::string, std::size_t, std::less<>> at;
  for (const Peripheral& peripheral : peripherals) {
    const auto placed = at.emplace(peripheral.guid, wanted.size());
    if (placed.second) {
      wanted.push_back(peripheral);
    } else {
      wanted[placed.first->second].tuning_file = peripheral.tuning_file;
    }
  }
  XmlElement& peripheral = ChildOf(root, kPeripheralElement);
  // Every endpoint of a stored identifier goes: the first answers the load, and any later one
  // would answer in its place once the first is gone.
  RemoveEach(peripheral.children, [&at](const XmlElement& child) {
    const Orlo::ByteString* guid = EndpointGuid(child);
    return guid != nullptr && at.find(std::string_view(*guid)) != at.end();
  });
  for (const Peripheral& endpoint : wanted) {
    XmlElement& added = AppendElement(peripheral, kEndpointElement);
    AppendAttribute(added, kGuidAttribute, endpoint.guid);
    AppendAttribute(added, kTuningFileAttribute, endpoint.tuning_file);
  }
}

void StoreTuningFile(XmlElement& root, const std::string& guid, const std::string& tuningFile) {
  StoreTuningFiles(root, {Peripheral{guid, tuningFile}});
}

}  // namespace Format
}  // namespace Store
