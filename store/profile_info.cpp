// Named values per profile type: root > "profile" (attribute "type") > one info element per
// element name, carrying the stored value (Format::StoreProfileValue).
#include <string>
#include <string_view>

#include "store/call_result.h"
#include "store/format/lookup.h"
#include "store/format/refusal_text.h"
#include "store/format/setting_edits.h"
#include "store/load_answer.h"
#include "store/runtime_store.h"
#include "store/store_calls.h"

namespace Store {
namespace {

// Why a save's texts would not read back from the runtime file as given: the first refused
// one, or empty when all are written.
std::string ProfileInfoRefusal(const std::string& type, const std::string& elementName,
                               const std::string& attributeName, const std::string& value) {
  std::string refusal =
      Format::ValueRefusalText("the profile type", type, Format::TextKind::kNamingValue);
  if (refusal.empty()) refusal = Format::ElementNameRefusalText(elementName);
  if (refusal.empty()) refusal = Format::AttributeNameRefusalText(attributeName);
  if (refusal.empty()) refusal = Format::ValueRefusalText("the value", value);
  return refusal;
}

}  // namespace

void ApplyProfileInfo(const char* typeText, const char* elementNameText,
                      const char* attributeNameText, const char* valueText) {
  if (typeText == nullptr || elementNameText == nullptr || attributeNameText == nullptr ||
      valueText == nullptr) {
    return SetResult(KAVIX_RESULT_REFUSED_TEXT);
  }
  Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) return SetResult(KAVIX_RESULT_NO_DOCUMENT);
  try {
    // Copied first: a text may live inside the info element that this save replaces.
    const std::string type(typeText);
    const std::string elementName(elementNameText);
    const std::string attributeName(attributeNameText);
    const std::string value(valueText);
    const std::string refusal = ProfileInfoRefusal(type, elementName, attributeName, value);
    if (!refusal.empty()) return SetRefusal(refusal);
    if (WouldPassSizeLimit({&type, &elementName, &attributeName, &value})) {
      return SetResult(KAVIX_RESULT_TOO_LARGE);
    }

    Format::StoreProfileValue(*root, type, elementName, attributeName, value);
    SaveDocument();
  } catch (...) {
    // Out of memory: the save ends unwritten; what it had done stays for the next save.
    SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
  }
}

const char* LoadProfileInfo(const char* typeText, const char* elementNameText,
                            const char* attributeNameText) {
  if (typeText == nullptr || elementNameText == nullptr || attributeNameText == nullptr) {
    SetResult(KAVIX_RESULT_REFUSED_TEXT);
    return nullptr;
  }
  return AnswerLoad([&](const Orlo::XmlElement& root) -> const Orlo::XmlAttribute* {
    const Orlo::XmlElement* info =
        Format::ProfileInfo(root, std::string(typeText), std::string(elementNameText));
    return info == nullptr ? nullptr : info->findAttribute(attributeNameText);
  });
}

}  // namespace Store
