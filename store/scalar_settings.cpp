// The three single-valued settings: the effect flag, the selected profile and the system
// identifier, each the "value" attribute of one direct child of the root.
#include <cstdint>
#include <string>
#include <string_view>

#include "store/call_result.h"
#include "store/format/flag_value.h"
#include "store/format/lookup.h"
#include "store/format/names.h"
#include "store/format/refusal_text.h"
#include "store/format/setting_edits.h"
#include "store/load_answer.h"
#include "store/runtime_store.h"
#include "store/store_calls.h"

namespace Store {
namespace {

using Format::kEnabledElement;
using Format::kSelectedProfileElement;
using Format::kSystemIdElement;
using Format::kValueAttribute;
using Format::ParseFlagValue;

// Stores `value` as the setting `elementName` (Format::StoreScalar) and saves the document.
// Refuses, changing and writing nothing, a value that would not read back as written, or
// when no document is open.
// `what` names the value in a refusal ("the profile").
void StoreSetting(const char* elementName, const char* what, const std::string& value) {
  Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) return SetResult(KAVIX_RESULT_NO_DOCUMENT);
  try {
    const std::string refusal = Format::ValueRefusalText(what, value);
    if (!refusal.empty()) return SetRefusal(refusal);
  } catch (...) {
    return SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
  }
  if (WouldPassSizeLimit({&value})) return SetResult(KAVIX_RESULT_TOO_LARGE);
  try {
    Format::StoreScalar(*root, elementName, value);
  } catch (...) {
    // Out of memory part way: what was done stays, and the document is saved as it is.
    SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
  }
  SaveDocument();
}

// The "value" attribute of the first direct child named `elementName`, or null.
const Orlo::XmlAttribute* FindSetting(const char* elementName) {
  const Orlo::XmlElement* root = RuntimeRoot();
  return root == nullptr ? nullptr : Format::ScalarValue(*root, elementName);
}

}  // namespace

void ApplyKavixEnable(int enable) {
  StoreSetting(kEnabledElement, "the enabled flag", Format::FlagText(enable));
}

int LoadKavixEnable() {
  if (RuntimeRoot() == nullptr) {
    SetResult(KAVIX_RESULT_NO_DOCUMENT);
    return 1;
  }
  try {
    if (const Orlo::XmlAttribute* value = FindSetting(kEnabledElement)) {
      return ParseFlagValue(value->value);
    }
  } catch (...) {
    // Out of memory: take the default as for an absent flag.
    SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
  }
  // An absent flag reads as enabled and is stored that way; where a merging store finds that
  // another process has stored one meanwhile, that one answers.
  RunStore(StoreCall::EnabledDefault());
  const Orlo::XmlAttribute* stored = FindSetting(kEnabledElement);
  return stored != nullptr ? ParseFlagValue(stored->value) : 1;
}

void ApplyEnabledDefault() {
  if (RuntimeRoot() == nullptr) return SetResult(KAVIX_RESULT_NO_DOCUMENT);
  if (FindSetting(kEnabledElement) == nullptr) ApplyKavixEnable(1);
}

void ApplySelectedProfile(const char* profile) {
  if (profile == nullptr) return SetResult(KAVIX_RESULT_REFUSED_TEXT);
  StoreSetting(kSelectedProfileElement, "the profile", profile);
}

const char* LoadSelectedProfile() {
  return AnswerLoad([](const Orlo::XmlElement& root) {
    return Format::ScalarValue(root, kSelectedProfileElement);
  });
}

void ApplySystemID(const char* systemId) {
  if (systemId == nullptr) return SetResult(KAVIX_RESULT_REFUSED_TEXT);
  StoreSetting(kSystemIdElement, "the system identifier", systemId);
}

}  // namespace Store
