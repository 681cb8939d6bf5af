// The tuning file selected per audio endpoint: root > first "peripheral" > one "endpoint"
// per identifier, carrying "guid" and then "tuning_file".
#include <memory>
#include <string>
#include <string_view>

#include "store/runtime_store.h"
#include "xml/xml_names.h"

namespace Store {
namespace {

constexpr const char* kPeripheralElement = "peripheral";
constexpr const char* kEndpointElement = "endpoint";
constexpr const char* kGuidAttribute = "guid";
constexpr const char* kTuningFileAttribute = "tuning_file";

// The first "endpoint" child of `peripheral` whose "guid" equals `endpointId`, or null.
Orlo::XmlElement* FindEndpoint(const Orlo::XmlElement* peripheral, std::string_view endpointId) {
  for (Orlo::XmlElement* child : peripheral->children) {
    if (child->name != kEndpointElement) continue;
    const Orlo::XmlAttribute* guid = child->findAttribute(kGuidAttribute);
    if (guid != nullptr && guid->value == endpointId) return child;
  }
  return nullptr;
}

void AppendAttribute(Orlo::XmlElement* element, const char* name, const std::string& value) {
  std::unique_ptr<Orlo::XmlAttribute> attribute(element->makeAttribute(name, value));
  element->appendAttribute(attribute.get());
  attribute.release();
}

}  // namespace

void SaveSelectedPeripheral(const char* endpointIdText, const char* tuningFileText) {
  if (endpointIdText == nullptr || tuningFileText == nullptr) return;
  Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) return;
  try {
    // Copied first: the tuning file text may live inside the endpoint this save replaces.
    const std::string endpointId(endpointIdText);
    const std::string tuningFile(tuningFileText);
    if (!Orlo::isWritableAttributeValue(endpointId) ||
        !Orlo::isWritableAttributeValue(tuningFile) ||
        WouldPassSizeLimit(endpointId.size() + tuningFile.size())) {
      return;
    }

    Orlo::XmlElement* peripheral = root->findChild(kPeripheralElement);
    if (peripheral == nullptr) {
      std::unique_ptr<Orlo::XmlElement> created(root->makeElement(kPeripheralElement));
      root->appendChild(created.get());
      peripheral = created.release();
    }
    if (Orlo::XmlElement* old = FindEndpoint(peripheral, endpointId)) {
      peripheral->children.remove(old);
      delete old;
    }
    std::unique_ptr<Orlo::XmlElement> created(root->makeElement(kEndpointElement));
    peripheral->appendChild(created.get());
    Orlo::XmlElement* endpoint = created.release();
    AppendAttribute(endpoint, kGuidAttribute, endpointId);
    AppendAttribute(endpoint, kTuningFileAttribute, tuningFile);

    WriteRuntimeFile();
  } catch (...) {
    // Out of memory: the save ends unwritten; what it had done stays for the next save.
  }
}

const char* LoadSelectedPeripheral(const char* endpointIdText) {
  if (endpointIdText == nullptr) return nullptr;
  const Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) return nullptr;
  try {
    const Orlo::XmlElement* peripheral = root->findChild(kPeripheralElement);
    if (peripheral == nullptr) return nullptr;
    const Orlo::XmlElement* endpoint = FindEndpoint(peripheral, endpointIdText);
    if (endpoint == nullptr) return nullptr;
    const Orlo::XmlAttribute* tuningFile = endpoint->findAttribute(kTuningFileAttribute);
    return tuningFile == nullptr ? nullptr : tuningFile->value.c_str();
  } catch (...) {
    // Out of memory: nothing can be answered.
  }
  return nullptr;
}

}  // namespace Store
