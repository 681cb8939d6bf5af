// What changed between two versions of a runtime file's settings. Each version is the object
// that `show --json` prints (enabled, selected_profile, system_id, profiles, peripherals),
// or null for a file that is not there, whose every setting is absent.
#pragma once

#include "tools/settings_json.h"

namespace Tool {

// The changes from `before` to `after`, as a JSON array of objects, each naming one setting
// with the keys of `show --json` and giving its "old" and "new" value (null where absent):
//   {"key": "enabled" | "selected_profile" | "system_id", "old": ..., "new": ...}
//   {"key": "profiles", "type": T, "element": E, "attribute": A, "old": ..., "new": ...}
//   {"key": "peripherals", "guid": G, "old": ..., "new": ...}   (values: the tuning file)
// The single settings come first, then every setting of `after` in its order, then those
// that only `before` had, in its order. Where a version names one setting twice, its first
// entry counts, as the loads answer. Empty when nothing changed.
Json DiffSettings(const Json& before, const Json& after);

}  // namespace Tool
