#include "tools/settings_change.h"

#include <memory>

#include "store/runtime_store.h"
#include "tools/protocol_adapter.h"
#include "tools/runtime_settings.h"
#include "tools/settings_diff.h"

namespace Tool {

std::string ChangesLine(const Json& changes) {
  Json line = Json::object();
  line["changes"] = changes;
  return line.dump();
}

ExitCode RunChange(const Invocation& invocation, const ChangeRequest& request,
                   const TreeChange& change) {
  RuntimeRead current = ReadRuntime(invocation.path);
  const std::string unchanged = "; " + invocation.path + " is unchanged";
  if (current.failure == ReadFailure::kMissing && !request.createMissing) {
    ReportError(invocation, invocation.path + ": no such runtime file; nothing to " + request.what);
    return ExitCode::kNotFound;
  }
  if (current.failure != ReadFailure::kNone && current.failure != ReadFailure::kMissing) {
    ReportError(invocation, invocation.path + ": unreadable: " +
                                DescribeReadFailure(current.failure) + unchanged);
    return ExitCode::kUnreadable;
  }
  const Json before = current.root ? SettingsToJson(SettingsFromDocument(*current.root))
                                   : SettingsToJson(RuntimeSettings{});
  std::unique_ptr<Orlo::XmlElement> root;
  if (request.fromEmpty || !current.root) {
    root.reset(Orlo::XmlElement::newDocument(Store::kRootName));
  } else {
    root = std::move(current.root);
  }
  const ExitCode changed = change(*root);
  if (changed != ExitCode::kSuccess) return changed;
  const Json changes = DiffSettings(before, SettingsToJson(SettingsFromDocument(*root)));
  if (request.dryRun) {
    invocation.out << ChangesLine(changes) << '\n';
    return ExitCode::kSuccess;
  }
  if (!SaveRuntimeBytes(invocation.path, Store::RenderRuntimeFile(*root))) {
    ReportError(invocation, invocation.path +
                                ": could not be written (read-only file or folder, no "
                                "permission, or the disk is full); it is left as it was");
    return ExitCode::kRefused;
  }
  if (request.json) invocation.out << ChangesLine(changes) << '\n';
  return ExitCode::kSuccess;
}

}  // namespace Tool
