// The runtime file's format: every element and attribute name, written once. The edits that
// every store and the merge make (setting_edits.h), the lookups of the loads (lookup.h), the
// read-only view (settings_view.h) and the removals (setting_removal.h), all in this folder,
// use these and nothing else.
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <Runtime>
//       <kavix_enabled value="1"/>             SaveKavixEnable / LoadKavixEnable
//       <selected_profile value="Movie"/>      SaveSelectedProfile / LoadSelectedProfile
//       <system_id value="SYS-7"/>             SaveSystemID
//       <profile type="Movie">                 SaveProfileInfo / LoadProfileInfo
//           <eq gain="3"/>                     (element and attribute named by the host)
//       </profile>
//       <peripheral>                           SaveSelectedPeripheral / LoadSelectedPeripheral
//           <endpoint guid="{A}" tuning_file="a.bin"/>
//       </peripheral>
//   </Runtime>
//
// Every load answers from the first element and the first attribute of a name
// (store/format/lookup.h); later ones of the same name are never reached.
#pragma once

namespace Store {
namespace Format {

// The name of the runtime document's root element (its local name: a prefix is accepted).
inline constexpr const char* kRootName = "Runtime";
// The first line of every runtime file, written before the root.
inline constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// The single-valued settings: a direct child of the root each, with a "value" attribute.
inline constexpr const char* kEnabledElement = "kavix_enabled";
inline constexpr const char* kSelectedProfileElement = "selected_profile";
inline constexpr const char* kSystemIdElement = "system_id";
inline constexpr const char* kValueAttribute = "value";
inline constexpr const char* kScalarElements[] = {kEnabledElement, kSelectedProfileElement,
                                                  kSystemIdElement};

// Profile information: root > "profile" (attribute "type") > an info element per name.
inline constexpr const char* kProfileElement = "profile";
inline constexpr const char* kTypeAttribute = "type";

// Peripheral tuning: root > "peripheral" > "endpoint" with "guid" and "tuning_file".
inline constexpr const char* kPeripheralElement = "peripheral";
inline constexpr const char* kEndpointElement = "endpoint";
inline constexpr const char* kGuidAttribute = "guid";
inline constexpr const char* kTuningFileAttribute = "tuning_file";

}  // namespace Format
}  // namespace Store
