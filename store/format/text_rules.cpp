/*
 * Checks a text against the conditions of its kind in a fixed order and returns the first one it
 * fails, with NUL ahead of the rest. The byte tests themselves come from xml_names.h.
 */
#include "store/format/text_rules.h"

#include "xml/xml_names.h"

namespace Store {
namespace Format {

TextRule ValueRule(std::string_view value) {
  if (value.find('\0') != std::string_view::npos) return TextRule::kHoldsNul;
  if (!Orlo::isWritableAttributeValue(value)) return TextRule::kBothQuotes;
  return TextRule::kAccepted;
}

TextRule ElementNameRule(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return TextRule::kHoldsNul;
  if (name.empty()) return TextRule::kEmptyName;
  // The empty test above must stay first, as name[0] needs a byte to read. ":eq" is reported here
  // as a bad start.
  if (!Orlo::isNameStartByte(name[0]) || name[0] == ':') return TextRule::kBadNameStart;
  if (!Orlo::isWritableElementName(name)) return TextRule::kNameEndingByte;
  return TextRule::kAccepted;
}

TextRule AttributeNameRule(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return TextRule::kHoldsNul;
  if (!Orlo::isWritableAttributeName(name)) return TextRule::kNameEndingByte;
  return TextRule::kAccepted;
}

}  // namespace Format
}  // namespace Store
