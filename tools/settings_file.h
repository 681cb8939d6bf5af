// Reading a runtime file's settings with the store's own reading step (the same one that
// OpenRuntimeFile uses), without opening the file through the exports: nothing is created,
// changed or set aside.
#pragma once

#include <string>

#include "tools/exit_codes.h"
#include "tools/runtime_settings.h"

namespace Tool {

struct SettingsReading {
  // kSuccess: `settings` holds the file's settings. kNotFound: no file stands at the path.
  // kUnreadable: the file is there but cannot be read as a runtime file.
  ExitCode outcome = ExitCode::kNotFound;
  RuntimeSettings settings;
  // Why the file could not be read: one line, naming the path.
  std::string reason;
};

// Reads the runtime file at `path` (UTF-8). Writes nothing and never throws.
SettingsReading ReadSettingsFile(const std::string& path);

}  // namespace Tool
