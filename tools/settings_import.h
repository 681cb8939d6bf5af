// Putting a whole set of settings into a runtime document at once, for `import`: checked
// first against what the library can store, then written into the tree the way the loads
// read it, so that the document can be saved once however many settings it takes.
#pragma once

#include <string>
#include <vector>

#include "tools/runtime_settings.h"
#include "tools/settings_json.h"
#include "xml/xml_element.h"

namespace Tool {

// Why the settings document `json` cannot be imported, one line per refusal: a JSON shape
// other than that of `show --json`, a member it does not have, or a text the library would
// refuse to store. Empty when everything can be stored; `settings` then holds it.
std::vector<std::string> ImportRefusals(const Json& json, RuntimeSettings& settings);

// Makes every setting of `settings` answer as given in the document under `root`, changing
// what stands there (the first element and attribute of a name, as the loads reach them) and
// adding what is missing at the end, as the library's stores do; every other setting of the
// document stays. The settings must have passed ImportRefusals.
void MergeSettings(Orlo::XmlElement& root, const RuntimeSettings& settings);

// The settings of `wanted` that `got` does not answer as given, one line each.
std::vector<std::string> UnreproducedSettings(const RuntimeSettings& wanted,
                                              const RuntimeSettings& got);

}  // namespace Tool
