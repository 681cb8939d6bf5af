// The tuning file selected per audio endpoint: root > first "peripheral" > one "endpoint"
// per identifier, carrying "guid" and then "tuning_file" (Format::StoreTuningFile).
#include <string>
#include <string_view>

#include "store/call_result.h"
#include "store/format/lookup.h"
#include "store/format/names.h"
#include "store/format/refusal_text.h"
#include "store/format/setting_edits.h"
#include "store/load_answer.h"
#include "store/runtime_store.h"
#include "store/store_calls.h"

namespace Store {

void ApplySelectedPeripheral(const char* endpointIdText, const char* tuningFileText) {
  if (endpointIdText == nullptr || tuningFileText == nullptr) {
    return SetResult(KAVIX_RESULT_REFUSED_TEXT);
  }
  Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) return SetResult(KAVIX_RESULT_NO_DOCUMENT);
  try {
    // Copied first: the tuning file text may live inside the endpoint this save replaces.
    const std::string endpointId(endpointIdText);
    const std::string tuningFile(tuningFileText);
    std::string refusal = Format::ValueRefusalText("the endpoint identifier", endpointId,
                                                   Format::TextKind::kNamingValue);
    if (refusal.empty()) refusal = Format::ValueRefusalText("the tuning file", tuningFile);
    if (!refusal.empty()) return SetRefusal(refusal);
    if (WouldPassSizeLimit({&endpointId, &tuningFile})) {
      return SetResult(KAVIX_RESULT_TOO_LARGE);
    }

    Format::StoreTuningFile(*root, endpointId, tuningFile);

    SaveDocument();
  } catch (...) {
    // Out of memory: the save ends unwritten; what it had done stays for the next save.
    SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
  }
}

const char* LoadSelectedPeripheral(const char* endpointIdText) {
  if (endpointIdText == nullptr) {
    SetResult(KAVIX_RESULT_REFUSED_TEXT);
    return nullptr;
  }
  return AnswerLoad([endpointIdText](const Orlo::XmlElement& root) -> const Orlo::XmlAttribute* {
    const Orlo::XmlElement* endpoint = Format::Endpoint(root, endpointIdText);
    return endpoint == nullptr ? nullptr : endpoint->findAttribute(Format::kTuningFileAttribute);
  });
}

}  // namespace Store
