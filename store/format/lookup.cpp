/*
 * Answers lookups by walking the document tree in order and stopping at the first match. The match
 * tests build on the functions that fetch a type or guid, so one definition decides what counts as
 * a profile or endpoint. Results point into the tree and last only as long as their elements.
 */
#include "store/format/lookup.h"

#include "store/format/names.h"

namespace Store {
namespace Format {

using Orlo::XmlAttribute;
using Orlo::XmlElement;

const XmlAttribute* ScalarValue(const XmlElement& root, const char* element) {
  const XmlElement* found = root.findChild(element);
  // A first element without the attribute ends the search with null; a later namesake that has it
  // is not tried.
  return found == nullptr ? nullptr : found->findAttribute(kValueAttribute);
}

const Orlo::ByteString* ProfileType(const XmlElement& element) {
  if (element.name != kProfileElement) return nullptr;
  const XmlAttribute* type = element.findAttribute(kTypeAttribute);
  return type == nullptr ? nullptr : &type->value;
}

bool IsProfileOf(const XmlElement& element, std::string_view type) {
  const Orlo::ByteString* found = ProfileType(element);
  // The null test keeps a missing type apart from an empty one: only the latter matches an empty
  // `type`.
  return found != nullptr && std::string_view(*found) == type;
}

const XmlElement* ProfileInfo(const XmlElement& root, const std::string& type,
                              const std::string& name) {
  // The first profile of the type that holds the name answers, even when an earlier profile
  // of the same type exists.
  for (const XmlElement* child : root.children) {
    if (!IsProfileOf(*child, type)) continue;
    if (const XmlElement* info = child->findChild(name)) return info;
  }
  return nullptr;
}

const Orlo::ByteString* EndpointGuid(const XmlElement& element) {
  if (std::string_view(element.name) != std::string_view(kEndpointElement)) return nullptr;
  const XmlAttribute* guid = element.findAttribute(kGuidAttribute);
  return guid == nullptr ? nullptr : &guid->value;
}

bool IsEndpointOf(const XmlElement& element, std::string_view guid) {
  const Orlo::ByteString* found = EndpointGuid(element);
  return found != nullptr && std::string_view(*found) == guid;
}

const XmlElement* Endpoint(const XmlElement& root, std::string_view guid) {
  const XmlElement* peripheral = root.findChild(kPeripheralElement);
  if (peripheral == nullptr) return nullptr;
  for (const XmlElement* child : peripheral->children) {
    if (IsEndpointOf(*child, guid)) return child;
  }
  return nullptr;
}

ProfileIndex IndexProfiles(const XmlElement& root) {
  ProfileIndex index;
  for (XmlElement* profile : root.children) {
    const Orlo::ByteString* type = ProfileType(*profile);
    if (type == nullptr) continue;
    const std::string typeText(*type);
    index.firstOfType.emplace(typeText, profile);
    std::map<std::string, XmlElement*>& names = index.holders[typeText];
    // emplace keeps an existing entry, which makes this agree with ProfileInfo. With two "Movie"
    // profiles, the first holding eq and the second eq and bass, eq comes from the first and bass
    // from the second.
    for (XmlElement* info : profile->children) names.emplace(std::string(info->name), info);
  }
  return index;
}

}  // namespace Format
}  // namespace Store
