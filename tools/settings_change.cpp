#include "tools/settings_change.h"

#include <memory>

#include "store/call_result.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "tools/runtime_settings.h"
#include "tools/settings_diff.h"
#include "tools/settings_file.h"

namespace Tool {

std::string ChangesLine(const Json& changes) {
  Json line = Json::object();
  line["changes"] = changes;
  return line.dump();
}

ExitCode RunChange(const Invocation& invocation, const ChangeRequest& request,
                   const TreeChange& change) {
  SettingsReading current = ReadSettingsFile(invocation.path);
  // The read, the change and the save as one step against merging hosts, which hold the same
  // lock around their rereads and saves: a change that will save reads again under it (a dry
  // run, and a change refused by what the first read found, take none).
  std::unique_ptr<Store::MergeLock> lock;
  const auto willSave = [&] {
    return current.outcome != ExitCode::kUnreadable &&
           (current.outcome != ExitCode::kNotFound || request.createMissing);
  };
  if (!request.dryRun && willSave()) {
    lock = std::make_unique<Store::MergeLock>(invocation.path);
    current = ReadSettingsFile(invocation.path);
  }
  const std::string unchanged = "; " + invocation.path + " is unchanged";
  if (current.outcome == ExitCode::kUnreadable) {
    ReportError(invocation, current.reason + unchanged);
    return ExitCode::kUnreadable;
  }
  const bool missing = current.outcome == ExitCode::kNotFound;
  if (missing && !request.createMissing) {
    ReportError(invocation, current.reason + "; nothing to " + request.what);
    return ExitCode::kNotFound;
  }
  const Json before = SettingsToJson(missing ? RuntimeSettings{} : current.settings);
  std::unique_ptr<Orlo::XmlElement> root;
  if (request.fromEmpty || missing || !current.root) {
    root.reset(Orlo::XmlElement::newDocument(Store::kRootName));
  } else {
    root = std::move(current.root);
  }
  const ExitCode changed = change(*root);
  if (changed != ExitCode::kSuccess) return changed;
  const RuntimeSettings result = SettingsFromDocument(*root);
  const Json changes = DiffSettings(before, SettingsToJson(result));
  if (request.dryRun) {
    invocation.out << ChangesLine(changes) << '\n';
    return ExitCode::kSuccess;
  }
  // Whether and how the bytes landed is the save's own result; a read afterwards can only
  // tell whether another process has saved over them since.
  const Store::FileOutcome saved =
      Store::SaveFile(invocation.path, Store::RenderRuntimeFile(*root));
  if (!saved) {
    ReportError(invocation, invocation.path + ": not saved, it is left as it was: " +
                                Store::OutcomeText(saved, invocation.path));
    return ExitCode::kRefused;
  }
  const SettingsReading after = ReadSettingsFile(invocation.path);
  if (after.outcome != ExitCode::kSuccess ||
      SettingsToJson(after.settings) != SettingsToJson(result)) {
    ReportError(invocation, invocation.path + ": " + kSavedOverText);
    return ExitCode::kSavedOver;
  }
  if (request.json) invocation.out << ChangesLine(changes) << '\n';
  return ExitCode::kSuccess;
}

}  // namespace Tool
