/*
 * Asks the store's refusal functions about texts due to be stored, giving each a phrase for what
 * the text is. The single-text functions hand back the store's answer, empty when nothing is
 * refused. The two list functions gather those answers in argument order.
 */
#include "tools/setting_refusals.h"

#include "store/format/refusal_text.h"
#include "tools/settings_json.h"

namespace Tool {
namespace {

// Drops empty answers, so an empty list means that nothing was refused.
void Add(std::vector<std::string>& refusals, std::string refusal) {
  if (!refusal.empty()) refusals.push_back(std::move(refusal));
}

}  // namespace

std::string ShownText(std::string_view text) {
  // TextToJson turns bytes that are not valid UTF-8 into a hex object, so a lone byte FF shows as
  // {"hex":"ff"}.
  return TextToJson(std::string(text)).dump();
}

std::string ValueRefusal(const std::string& what, const std::string& value) {
  return Store::Format::ValueRefusalText(what, value);
}

std::string ElementNameRefusal(const std::string& name) {
  return Store::Format::ElementNameRefusalText(name);
}

std::string AttributeNameRefusal(const std::string& name) {
  return Store::Format::AttributeNameRefusalText(name);
}

std::string ProfileTypeRefusal(const std::string& type) {
  // Passes the naming kind explicitly, as for an endpoint's identifier; ValueRefusal leaves the
  // kind to its default.
  return Store::Format::ValueRefusalText("the profile type", type,
                                         Store::Format::TextKind::kNamingValue);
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
  Add(refusals, Store::Format::ValueRefusalText("the endpoint identifier", guid,
                                                Store::Format::TextKind::kNamingValue));
  Add(refusals, ValueRefusal("the tuning file", tuningFile));
  return refusals;
}

}  // namespace Tool
