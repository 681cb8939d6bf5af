// The rule "the first element and the first attribute of a name answer", written once: what
// every load, the read-only view (settings_view.h), the edits (setting_edits.h), the removals
// (setting_removal.h) and the tool's list of what no load reaches walk by.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "xml/xml_element.h"

namespace Store {
namespace Format {

// The "value" attribute of the first direct child of `root` named `element`, or null.
const Orlo::XmlAttribute* ScalarValue(const Orlo::XmlElement& root, const char* element);

// The type of a "profile" element (its first "type" attribute), or null for any other element
// and for a profile without a type.
const Orlo::ByteString* ProfileType(const Orlo::XmlElement& element);
// Whether `element` is a "profile" of `type`.
bool IsProfileOf(const Orlo::XmlElement& element, std::string_view type);

// The info element that LoadProfileInfo(type, name, ...) reaches: the first element `name`
// in the first profile of `type` that holds one. Null where none does.
const Orlo::XmlElement* ProfileInfo(const Orlo::XmlElement& root, const std::string& type,
                                    const std::string& name);

// The identifier of an "endpoint" element (its first "guid" attribute), or null for any other
// element and for an endpoint without one: the one matching of endpoints by guid.
const Orlo::ByteString* EndpointGuid(const Orlo::XmlElement& element);
// Whether `element` is an "endpoint" whose identifier is `guid`. Compares views, so that a
// walk over every endpoint builds no text.
bool IsEndpointOf(const Orlo::XmlElement& element, std::string_view guid);
// The first endpoint of `guid` in the first "peripheral" of `root`, or null.
const Orlo::XmlElement* Endpoint(const Orlo::XmlElement& root, std::string_view guid);

// ProfileInfo for every type and name at once, found in one pass (a document with many values
// costs no more than reading it): for each type, the first profile of the type and, for each
// name, the element the load reaches. Pointers into the tree.
struct ProfileIndex {
  std::map<std::string, Orlo::XmlElement*> firstOfType;
  std::map<std::string, std::map<std::string, Orlo::XmlElement*>> holders;
};
ProfileIndex IndexProfiles(const Orlo::XmlElement& root);

}  // namespace Format
}  // namespace Store
