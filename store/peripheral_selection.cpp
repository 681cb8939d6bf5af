// The tuning file selected per audio endpoint: root > first "peripheral" > one "endpoint"
// per identifier, carrying "guid" and then "tuning_file".
#include <memory>
#include <string>
#include <string_view>

#include "store/call_result.h"
#include "store/format/lookup.h"
#include "store/format/names.h"
#include "store/runtime_store.h"
#include "store/store_calls.h"
#include "xml/xml_names.h"

namespace Store {
namespace {

using Format::kEndpointElement;
using Format::kGuidAttribute;
using Format::kPeripheralElement;
using Format::kTuningFileAttribute;

// Removes and destroys every endpoint of `endpointId` among the children of `peripheral`,
// in one walk: the first answers the load, and any later one would answer in its place once
// the first is gone. Other children stay in place and in order.
void RemoveEndpoints(Orlo::XmlElement* peripheral, const std::string& endpointId) {
  auto& children = peripheral->children;
  for (auto at = children.begin(); at != children.end();) {
    Orlo::XmlElement* child = *at;
    if (!Format::IsEndpointOf(*child, endpointId)) {
      ++at;
      continue;
    }
    at = children.erase(at);
    delete child;
  }
}

void AppendAttribute(Orlo::XmlElement* element, const char* name, const std::string& value) {
  std::unique_ptr<Orlo::XmlAttribute> attribute(element->makeAttribute(name, value));
  element->appendAttribute(attribute.get());
  attribute.release();
}

}  // namespace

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
    if (!Orlo::isWritableAttributeValue(endpointId) ||
        !Orlo::isWritableAttributeValue(tuningFile)) {
      return SetResult(KAVIX_RESULT_REFUSED_TEXT);
    }
    if (WouldPassSizeLimit({&endpointId, &tuningFile})) {
      return SetResult(KAVIX_RESULT_TOO_LARGE);
    }

    Orlo::XmlElement* peripheral = root->findChild(kPeripheralElement);
    if (peripheral == nullptr) {
      std::unique_ptr<Orlo::XmlElement> created(root->makeElement(kPeripheralElement));
      root->appendChild(created.get());
      peripheral = created.release();
    }
    RemoveEndpoints(peripheral, endpointId);
    std::unique_ptr<Orlo::XmlElement> created(root->makeElement(kEndpointElement));
    peripheral->appendChild(created.get());
    Orlo::XmlElement* endpoint = created.release();
    AppendAttribute(endpoint, kGuidAttribute, endpointId);
    AppendAttribute(endpoint, kTuningFileAttribute, tuningFile);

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
  const Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) {
    SetResult(KAVIX_RESULT_NO_DOCUMENT);
    return nullptr;
  }
  try {
    const Orlo::XmlElement* endpoint = Format::Endpoint(*root, endpointIdText);
    const Orlo::XmlAttribute* tuningFile =
        endpoint == nullptr ? nullptr : endpoint->findAttribute(kTuningFileAttribute);
    if (tuningFile != nullptr) return tuningFile->value.c_str();
  } catch (...) {
    // Out of memory: nothing can be answered.
    SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
    return nullptr;
  }
  SetResult(KAVIX_RESULT_NOT_STORED);
  return nullptr;
}

}  // namespace Store
