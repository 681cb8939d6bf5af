// The runtime file's element and attribute names, as the store writes them.
#pragma once

namespace Tool {
namespace FileNames {

constexpr const char* kEnabledElement = "kavix_enabled";
constexpr const char* kSelectedProfileElement = "selected_profile";
constexpr const char* kSystemIdElement = "system_id";
constexpr const char* kValueAttribute = "value";
constexpr const char* kProfileElement = "profile";
constexpr const char* kTypeAttribute = "type";
constexpr const char* kPeripheralElement = "peripheral";
constexpr const char* kEndpointElement = "endpoint";
constexpr const char* kGuidAttribute = "guid";
constexpr const char* kTuningFileAttribute = "tuning_file";

// The scalar settings' elements, each with one "value" attribute.
constexpr const char* kScalarElements[] = {kEnabledElement, kSelectedProfileElement,
                                           kSystemIdElement};

}  // namespace FileNames
}  // namespace Tool
