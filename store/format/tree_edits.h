// The few tree operations that the format's edits and removals are made of: a child or an
// attribute appended (never leaked when memory runs out), and every entry of a list that
// matches removed and destroyed in one walk.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "xml/xml_element.h"

namespace Store {
namespace Format {

// Appends a new child `name` to `parent` and returns it.
Orlo::XmlElement& AppendElement(Orlo::XmlElement& parent, std::string_view name);
// The first child of `parent` named `name`, appended where none is.
Orlo::XmlElement& ChildOf(Orlo::XmlElement& parent, std::string_view name);
// Appends the attribute `name` = `value` to `element`, last.
void AppendAttribute(Orlo::XmlElement& element, std::string_view name, std::string_view value);

// Removes and destroys every entry of `list` (an element's children or attributes) for
// which `matches` holds, keeping the others in order; how many.
template <typename List, typename Predicate>
std::size_t RemoveEach(List& list, Predicate matches) {
  std::size_t removed = 0;
  for (auto at = list.begin(); at != list.end();) {
    auto* entry = *at;
    if (!matches(*entry)) {
      ++at;
      continue;
    }
    at = list.erase(at);
    delete entry;
    ++removed;
  }
  return removed;
}

// Every attribute of `element` named `name`, removed; how many.
std::size_t RemoveAttributes(Orlo::XmlElement& element, std::string_view name);

}  // namespace Format
}  // namespace Store
