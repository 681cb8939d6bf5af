#include "tools/setting_refusals.h"

#include "tools/settings_json.h"

namespace Tool {
namespace {

using Store::Format::TextRule;

constexpr const char* kNulWords = " holds a NUL byte, which ends a text passed to the library";

void Add(std::vector<std::string>& refusals, std::string refusal) {
  if (!refusal.empty()) refusals.push_back(std::move(refusal));
}

}  // namespace

std::string ShownText(std::string_view text) {
  return TextToJson(std::string(text)).dump();
}

std::string ValueRefusal(const std::string& what, const std::string& value) {
  switch (Store::Format::ValueRule(value)) {
    case TextRule::kAccepted:
      return std::string();
    case TextRule::kHoldsNul:
      return what + " " + ShownText(value) + kNulWords;
    default:
      return what + " " + ShownText(value) +
             " holds both a double quote and an apostrophe, which no runtime file can hold";
  }
}

std::string ElementNameRefusal(const std::string& name) {
  if (Store::Format::ElementNameRule(name) == TextRule::kAccepted) return std::string();
  return "the element name " + ShownText(name) +
         " must be non-empty, start with an ASCII letter, '_' or a byte of 0x80 or above, and "
         "hold no space, tab, CR, LF, ':', '/', '>' or NUL";
}

std::string AttributeNameRefusal(const std::string& name) {
  if (Store::Format::AttributeNameRule(name) == TextRule::kAccepted) return std::string();
  return "the attribute name " + ShownText(name) +
         " must hold no space, tab, CR, LF, '=', '/', '>' or NUL";
}

std::string ProfileTypeRefusal(const std::string& type) {
  return ValueRefusal("the profile type", type);
}

std::vector<std::string> ProfileValueRefusals(const std::string& element,
                                              const std::string& attribute,
                                              const std::string& value) {
  std::vector<std::string> refusals;
  Add(refusals, ElementNameRefusal(element));
  Add(refusals, AttributeNameRefusal(attribute));
  Add(refusals, ValueRefusal("the value", value));
  return refusals;
}

std::vector<std::string> EndpointRefusals(const std::string& guid, const std::string& tuningFile) {
  std::vector<std::string> refusals;
  Add(refusals, ValueRefusal("the endpoint identifier", guid));
  Add(refusals, ValueRefusal("the tuning file", tuningFile));
  return refusals;
}

}  // namespace Tool
