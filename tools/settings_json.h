// The JSON form of a runtime file's settings, as `show --json` prints it:
//
//   {"enabled": true|false|null, "selected_profile": TEXT|null, "system_id": TEXT|null,
//    "profiles": [{"type": TEXT, "values": [{"element": TEXT, "attribute": TEXT,
//                                            "value": TEXT}, ...]}, ...],
//    "peripherals": [{"guid": TEXT, "tuning_file": TEXT}, ...]}
//
// "enabled" is true where LoadKavixEnable gives 1, false where it gives 0, null where no
// flag is stored, and the number itself for any other stored number.
//
// TEXT is a JSON string when the stored bytes are valid UTF-8. Stored bytes that are not
// valid UTF-8 are carried losslessly as an object with the single member "hex", their bytes
// as lowercase hexadecimal digit pairs: the bytes 66 FF become {"hex": "66ff"}. Either form
// reads back as exactly the stored bytes.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tools/runtime_settings.h"

namespace Tool {

// Objects keep their members in the order written above.
using Json = nlohmann::ordered_json;

// A stored text in the form above.
Json TextToJson(const std::string& text);
// Reads a text written by TextToJson into `text`; false (text unchanged) for anything else.
bool TextFromJson(const Json& json, std::string& text);

Json SettingsToJson(const RuntimeSettings& settings);
// Reads what SettingsToJson writes (members may be missing: absent or null settings, empty
// lists). Returns false with a one-line reason in `error` when the JSON has another shape.
bool SettingsFromJson(const Json& json, RuntimeSettings& settings, std::string& error);

}  // namespace Tool
