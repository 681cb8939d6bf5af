#include "tools/command.h"

#include "tools/settings_file.h"
#include "tools/shell_words.h"

namespace Tool {

void ReportError(const Invocation& invocation, const std::string& message) {
  // Stored texts in a message never reach a terminal as control bytes.
  invocation.err << kProgramName << ": " << EscapeControlBytes(message) << '\n';
}

ExitCode ReadForCommand(const Invocation& invocation, RuntimeSettings& settings) {
  SettingsReading reading = ReadSettingsFile(invocation.path);
  if (reading.outcome != ExitCode::kSuccess) {
    ReportError(invocation, reading.reason);
    return reading.outcome;
  }
  settings = std::move(reading.settings);
  return ExitCode::kSuccess;
}

}  // namespace Tool
