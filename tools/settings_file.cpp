#include "tools/settings_file.h"

#include <memory>

#include "platform/file_system.h"
#include "store/runtime_store.h"

namespace Tool {

SettingsReading ReadSettingsFile(const std::string& path) {
  using Outcome = Store::ReadResult::Outcome;
  SettingsReading reading;
  Store::ReadResult result = Store::ReadRuntimeFile(path);
  std::unique_ptr<Orlo::XmlElement> root(result.root);
  try {
    switch (result.outcome) {
      case Outcome::kAccepted:
        reading.settings = SettingsFromDocument(*root);
        reading.outcome = ExitCode::kSuccess;
        return reading;
      case Outcome::kUnopenable:
        if (!Platform::fileSystem().exists(path)) {
          reading.outcome = ExitCode::kNotFound;
          reading.reason = path + ": no such runtime file";
        } else {
          reading.outcome = ExitCode::kUnreadable;
          reading.reason = path + ": cannot be opened for reading as a file";
        }
        return reading;
      case Outcome::kRejected:
        reading.outcome = ExitCode::kUnreadable;
        reading.reason = path + ": not a runtime file (not XML the library reads, or no " +
                         Store::kRootName + " root element)";
        return reading;
      case Outcome::kFailed:
        break;
    }
  } catch (...) {
    // Out of memory while listing the settings: reported like a failed read.
  }
  reading.outcome = ExitCode::kUnreadable;
  reading.reason = path + ": ran out of memory while reading it";
  return reading;
}

}  // namespace Tool
