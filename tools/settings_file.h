// Reading a runtime file's settings with the store's own reading step (the same one that
// OpenRuntimeFile uses), without opening the file through the store: nothing is created,
// changed or set aside. Every reading command reports a file it cannot read in the words
// made here, so that each says the same first line for the same file.
#pragma once

#include <memory>
#include <string>

#include "store/protocol/runtime_file_protocol.h"
#include "tools/exit_codes.h"
#include "tools/runtime_settings.h"
#include "xml/xml_element.h"

namespace Tool {

struct SettingsReading {
  // kSuccess: `settings` and `root` hold the file's settings and document. kNotFound: no
  // file stands at the path. kUnreadable: the file is there but cannot be read as a runtime
  // file.
  ExitCode outcome = ExitCode::kNotFound;
  Store::ReadFailure failure = Store::ReadFailure::kMissing;
  RuntimeSettings settings;
  std::unique_ptr<Orlo::XmlElement> root;
  // The bytes of an accepted file, where they were asked for.
  std::string bytes;
  // The store's few words for the failure ("not parseable (parsing stopped at line 1,
  // column 9)"); "readable" for a file read.
  std::string state;
  // Why the file could not be read: one line naming the path ("PATH: unreadable: STATE",
  // "PATH: no such runtime file").
  std::string reason;
};

// Reads the runtime file at `path` (UTF-8), keeping its bytes where `keepBytes`. Writes
// nothing and never throws.
SettingsReading ReadSettingsFile(const std::string& path, bool keepBytes = false);

}  // namespace Tool
