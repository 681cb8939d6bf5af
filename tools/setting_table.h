// The tool's table of the settings that are one text each: one row per setting, beside the
// store's (Store::Format::kTextSettings), with its JSON key and its command line. The JSON
// form, the import's checks, the diff of watch and the show, get and set commands walk it.
#pragma once

#include <optional>
#include <string>

#include "store/runtime_store.h"
#include "tools/runtime_settings.h"

namespace Tool {

struct TextSettingRow {
  const char* key;       // the member of `show --json`
  const char* command;   // the word after show's row, get and set
  const char* what;      // the setting in a message ("the profile")
  const char* getHelp;   // get's description
  const char* setHelp;   // set's description
  const char* argument;  // set's argument and its description
  const char* argumentHelp;
  std::optional<std::string> RuntimeSettings::*field;
  void (*store)(const char* text);  // the store's own store of it
};

inline constexpr TextSettingRow kTextSettingRows[] = {
    {"selected_profile", "profile", "the profile", "The selected profile",
     "Store the selected profile", "NAME", "Profile name", &RuntimeSettings::selected_profile,
     Store::SaveSelectedProfile},
    {"system_id", "system-id", "the system identifier", "The system identifier",
     "Store the system identifier", "ID", "System identifier", &RuntimeSettings::system_id,
     Store::SaveSystemID},
};

// The element of the store's row (Store::Format::kTextSettings) that holds `field`.
inline const char* TextElementOf(std::optional<std::string> RuntimeSettings::*field) {
  for (const Store::Format::TextSetting& setting : Store::Format::kTextSettings) {
    if (setting.field == field) return setting.element;
  }
  return nullptr;
}

// The JSON key of the effect flag, the one setting that is a number.
inline constexpr const char* kEnabledKey = "enabled";

// The command-line words of the settings that are not one text each: the flag, a profile
// value (or a whole profile type) and an endpoint, as show, list, get, set and unset take them.
inline constexpr const char* kEnabledWord = "enabled";
inline constexpr const char* kInfoWord = "info";
inline constexpr const char* kPeripheralWord = "peripheral";

}  // namespace Tool
