#include "tools/settings_file.h"

#include <memory>
#include <string>

#include "store/runtime_store.h"

namespace Tool {
namespace {

// One line saying why a file that is there could not be opened for reading.
std::string UnopenableReason(Store::ReadFailure failure) {
  using Failure = Store::ReadFailure;
  switch (failure) {
    case Failure::kNotRegularFile:
      return "not a regular file (a folder, FIFO, device or socket)";
    case Failure::kTooLarge:
      return "larger than the library reads (" + std::to_string(Store::kMaxRuntimeFileBytes) +
             " bytes)";
    case Failure::kNoPermission:
      return "not readable (no permission)";
    case Failure::kBusy:
      return "held by another program, or being deleted";
    case Failure::kNotTrusted:
      return "not trusted (another user's link or file in a sticky shared folder, which the "
             "library never reads)";
    default:
      return "cannot be opened for reading as a file";
  }
}

}  // namespace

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
        if (result.failure == Store::ReadFailure::kMissing) {
          reading.outcome = ExitCode::kNotFound;
          reading.reason = path + ": no such runtime file";
        } else {
          reading.outcome = ExitCode::kUnreadable;
          reading.reason = path + ": " + UnopenableReason(result.failure);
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
