/*
 * Reads a file through the store and sorts the result into read, not there or unreadable, with the
 * settings listed from the parsed document on success. An exception on the way is caught and
 * becomes an unreadable result.
 */
#include "tools/settings_file.h"

#include <string>
#include <utility>

namespace Tool {

SettingsReading ReadSettingsFile(const std::string& path, bool keepBytes) {
  using Outcome = Store::ReadResult::Outcome;
  SettingsReading reading;
  try {
    Store::ReadResult result = Store::ReadRuntimeFile(path, keepBytes);
    // Takes over the raw pointer before anything else, so the tree is freed on each later path, a
    // throw included.
    reading.root.reset(result.root);
    reading.failure = result.failure;
    reading.state = Store::DescribeReadFailure(result);
    if (result.outcome == Outcome::kAccepted && reading.root != nullptr) {
      reading.settings = SettingsFromDocument(*reading.root);
      reading.bytes = std::move(result.bytes);
      reading.failure = Store::ReadFailure::kNone;
      reading.outcome = ExitCode::kSuccess;
      return reading;
    }
    // A tree that came with a refused file is dropped, so callers find a root on success alone.
    reading.root.reset();
    if (result.failure == Store::ReadFailure::kMissing) {
      reading.outcome = ExitCode::kNotFound;
      reading.reason = path + ": no such runtime file";
      return reading;
    }
    reading.outcome = ExitCode::kUnreadable;
    reading.reason = path + ": unreadable: " + reading.state;
    return reading;
  } catch (...) {
    // Out of memory while listing the settings: reported like a failed read.
  }
  reading.root.reset();
  reading.outcome = ExitCode::kUnreadable;
  reading.failure = Store::ReadFailure::kOutOfMemory;
  reading.state = "out of memory";
  reading.reason = path + ": unreadable: out of memory";
  return reading;
}

}  // namespace Tool
