// The checks of `import`: a settings document is checked whole against what the library can
// store before the store's merge (store/format/settings_merge.h) puts it into the document.
#pragma once

#include <string>
#include <vector>

#include "tools/runtime_settings.h"
#include "tools/settings_json.h"

namespace Tool {

// Why the settings document `json` cannot be imported, one line per refusal: a JSON shape
// other than that of `show --json`, a member it does not have, or a text the library would
// refuse to store. Empty when everything can be stored; `settings` then holds it.
std::vector<std::string> ImportRefusals(const Json& json, RuntimeSettings& settings);

// The settings of `wanted` that `got` does not answer as given, one line each.
std::vector<std::string> UnreproducedSettings(const RuntimeSettings& wanted,
                                              const RuntimeSettings& got);

}  // namespace Tool
