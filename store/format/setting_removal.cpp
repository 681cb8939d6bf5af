/*
 * Deletes a setting from the tree, with RemoveSetting choosing the helper by the key's kind.
 * Scalars and profile values go in two steps: first the matching attributes, then the elements
 * left with nothing in them. Profile types and endpoints are dropped as whole elements. The
 * returned count follows that split: attributes for the first two, elements for the others.
 */
#include "store/format/setting_removal.h"

#include <string_view>

#include "store/format/lookup.h"
#include "store/format/names.h"
#include "store/format/tree_edits.h"

namespace Store {
namespace Format {
namespace {

// The names as views, so that each comparison measures nothing.
constexpr std::string_view kEnabled = kEnabledElement;
constexpr std::string_view kValue = kValueAttribute;
constexpr std::string_view kType = kTypeAttribute;
constexpr std::string_view kPeripheral = kPeripheralElement;

using Orlo::XmlAttribute;
using Orlo::XmlElement;

// Removes and destroys every child of `parent` for which `matches` holds; how many.
template <typename Predicate>
std::size_t RemoveChildren(XmlElement& parent, Predicate matches) {
  return RemoveEach(parent.children, matches);
}

bool HoldsNothing(const XmlElement& element) {
  return element.attributes.empty() && element.children.empty() && element.text.empty();
}

// A profile that holds nothing but its type attribute(s).
bool IsEmptyProfile(const XmlElement& profile) {
  // Text or a child is enough to keep the profile, as is any attribute other than its type.
  if (!profile.children.empty() || !profile.text.empty()) return false;
  for (const XmlAttribute* attribute : profile.attributes) {
    if (std::string_view(attribute->name) != kType) return false;
  }
  return true;
}

std::size_t RemoveScalar(XmlElement& root, std::string_view elementName) {
  std::size_t removed = 0;
  std::size_t emptied = 0;
  for (XmlElement* child : root.children) {
    if (std::string_view(child->name) != elementName) continue;
    const std::size_t values = RemoveAttributes(*child, kValue);
    removed += values;
    // Only an element that lost a value here counts. Without that test, an element that was empty
    // already would start the second walk, and a call that returns 0 would have changed the tree.
    if (values > 0 && HoldsNothing(*child)) ++emptied;
  }
  if (emptied > 0) {
    // This needs a walk of its own, because erasing from root.children inside the loop above would
    // invalidate its iterators. It matches by name and emptiness, so once it runs, it also takes
    // elements of the name that were empty before the call.
    RemoveChildren(root, [elementName](const XmlElement& child) {
      return std::string_view(child.name) == elementName && HoldsNothing(child);
    });
  }
  return removed;
}

std::size_t RemoveProfileValue(XmlElement& root, const SettingKey& key) {
  std::size_t removed = 0;
  for (XmlElement* profile : root.children) {
    if (!IsProfileOf(*profile, key.type)) continue;
    std::size_t inProfile = 0;
    for (XmlElement* info : profile->children) {
      if (std::string_view(info->name) == std::string_view(key.element)) {
        inProfile += RemoveAttributes(*info, key.attribute);
      }
    }
    // A profile that lost no attribute keeps its elements as they are, even empty ones of the same
    // name.
    if (inProfile == 0) continue;
    removed += inProfile;
    RemoveChildren(*profile, [&key](const XmlElement& info) {
      return std::string_view(info.name) == std::string_view(key.element) && HoldsNothing(info);
    });
  }
  if (removed > 0) {
    // Runs after the elements have been removed, since a profile counts as empty only once its
    // last child is gone. The type is checked again so that empty profiles of other types stay.
    RemoveChildren(root, [&key](const XmlElement& profile) {
      return IsProfileOf(profile, key.type) && IsEmptyProfile(profile);
    });
  }
  return removed;
}

std::size_t RemoveEndpoint(XmlElement& root, std::string_view guid) {
  std::size_t removed = 0;
  for (XmlElement* peripheral : root.children) {
    if (std::string_view(peripheral->name) != kPeripheral) continue;
    // An endpoint goes whole, with whatever other attributes it carries, and counts as one.
    removed += RemoveChildren(
        *peripheral, [guid](const XmlElement& endpoint) { return IsEndpointOf(endpoint, guid); });
  }
  return removed;
}

}  // namespace

std::size_t RemoveSetting(XmlElement& root, const SettingKey& key) {
  switch (key.kind) {
    case SettingKind::kEnabled:
      return RemoveScalar(root, kEnabled);
    case SettingKind::kText:
      return RemoveScalar(root, key.element);
    case SettingKind::kProfileValue:
      return RemoveProfileValue(root, key);
    case SettingKind::kProfileType:
      // Counts "profile" elements, not the values in them: one profile holding five values adds 1.
      return RemoveChildren(
          root, [&key](const XmlElement& profile) { return IsProfileOf(profile, key.type); });
    case SettingKind::kEndpoint:
      return RemoveEndpoint(root, key.guid);
  }
  return 0;
}

}  // namespace Format
}  // namespace Store
