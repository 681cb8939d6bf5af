// Settings named by key, as `get`, `unset` and `list` take and print them:
//   enabled | profile | system-id | info TYPE ELEMENT ATTRIBUTE | info TYPE | peripheral GUID
// (`info TYPE`, every value of a profile type, is a key of `unset` only). A key is also
// taken as one argument holding its words shell-quoted, as `list` and `show` print it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/format/setting_removal.h"
#include "tools/runtime_settings.h"
#include "tools/settings_json.h"

namespace Tool {

using Store::Format::SettingKey;
using Store::Format::SettingKind;

// The key named by `words` (the command's arguments), or nothing with a one-line reason in
// `error`. `wholeType` admits `info TYPE`.
std::optional<SettingKey> KeyFromWords(const std::vector<std::string>& words, bool wholeType,
                                       std::string& error);

// The key's words, as `get` takes them.
std::vector<std::string> KeyWords(const SettingKey& key);
// The key as one line: its words shell-quoted (tools/shell_words.h), joined by spaces.
std::string KeyText(const SettingKey& key);

// The keys of the settings that are one value each (the flag, then the rows of
// tools/setting_table.h), stored or not, in the order of `show`.
std::vector<SettingKey> SingleKeys();

// Every key that `settings` answers, in the order of `show`.
std::vector<SettingKey> StoredKeys(const RuntimeSettings& settings);

// What the loads answer for a key of a single value; nothing when it is not stored.
std::optional<std::string> KeyValue(const RuntimeSettings& settings, const SettingKey& key);

// The key and its value (null when not stored) in the shape of `show --json`, holding that
// one setting: {"selected_profile": "Movie"}, {"profiles": [{"type": T, "values":
// [{"element": E, "attribute": A, "value": V}]}]}, {"peripherals": [{"guid": G,
// "tuning_file": F}]}. Such a document, given to a merge import, stores (or, with null,
// removes) the setting.
Json KeyToJson(const RuntimeSettings& settings, const SettingKey& key);

// Takes the settings that a merge import removes out of `json` (a document of the shape of
// `show --json`): a null "enabled", "selected_profile" or "system_id", a profile whose
// "values" is null (its whole type), a profile value whose "value" is null, an endpoint whose
// "tuning_file" is null. Each is taken out of `json`, which keeps the settings to store;
// entries of another shape are left for the import's checks.
std::vector<SettingKey> TakeRemovals(Json& json);

}  // namespace Tool
