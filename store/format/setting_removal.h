// Removing one setting from a runtime document: every entry that answers, or would answer
// once an earlier one is gone, for one key, and nothing else. What the tool's unset and an
// import's nulls remove, by the same first-of-a-name rules as the loads (lookup.h).
#pragma once

#include <cstddef>
#include <string>

#include "xml/xml_element.h"

namespace Store {
namespace Format {

// The kinds of key a setting is named by.
enum class SettingKind {
  kEnabled,       // the effect flag
  kText,          // a setting that is one text (kTextSettings): its element
  kProfileValue,  // one value: profile type, element name, attribute name
  kProfileType,   // every value of one profile type
  kEndpoint,      // one endpoint's tuning file: its identifier
};

struct SettingKey {
  SettingKind kind = SettingKind::kEnabled;
  std::string type;       // kProfileValue, kProfileType
  std::string element;    // kProfileValue; kText: the setting's element (names.h)
  std::string attribute;  // kProfileValue
  std::string guid;       // kEndpoint
};

// Removes from the document under `root` every entry of `key`, shadowed ones included, and
// returns how many it removed (0: nothing of the key is stored, the tree is unchanged):
// - a single setting: every "value" attribute of every direct child of its name;
// - a profile value: every attribute of the name in every element of the name in every
//   "profile" of the type;
// - a profile type: every "profile" element of the type;
// - an endpoint: every "endpoint" of the identifier in every "peripheral" element.
// An element that the removal leaves empty (no attribute, child or text; for a profile, no
// attribute but its type) is removed with it; no load reads it, and no later element of its
// name answers in its place. A "peripheral" element always stays: the first one answers, and
// a later one would answer in its place. Throws nothing.
std::size_t RemoveSetting(Orlo::XmlElement& root, const SettingKey& key);

}  // namespace Format
}  // namespace Store
