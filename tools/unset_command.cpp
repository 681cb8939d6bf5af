// `unset KEY [--dry-run] [--json]`: removes one setting from the runtime file, in one save,
// through the store's removal (store/format/setting_removal.h): every entry of the key, shadowed
// ones included, and nothing else.
#include <memory>
#include <string>
#include <vector>

#include "tools/command.h"
#include "tools/setting_keys.h"
#include "tools/settings_change.h"

namespace Tool {
namespace {

// `words` holds KEY as typed, one entry per argument. It is turned into a SettingKey while the
// arguments are parsed, so RunUnset receives the key apart from it.
struct UnsetRequest {
  std::vector<std::string> words;
  bool dryRun = false;
  bool json = false;
};

const char kUnsetHelp[] =
    "KEY is enabled, profile, system-id, info TYPE ELEMENT ATTRIBUTE (one value), info TYPE\n"
    "(every value of a profile type) or peripheral GUID (one endpoint), as `list` prints it.\n"
    "Every entry of the key goes, later ones of the same name too, so that nothing shadowed\n"
    "answers afterwards; every other element and attribute stays as it was. The file is\n"
    "written in one durable save by the library's own save code. A key that is not stored\n"
    "exits 1 and nothing is written. --dry-run and --json print the change as `watch` does:\n"
    "  {\"changes\": [{\"key\": \"system_id\", \"old\": \"SYS-1\", \"new\": null}]}\n"
    "Exit codes: 0 removed; 1 no runtime file, or the key is not stored; 2 not a key; 3 not\n"
    "written; 4 the file cannot be read; 5 removed, then saved over by another process.";

ExitCode RunUnset(const Invocation& invocation, const UnsetRequest& request,
                  const SettingKey& key) {
  // createMissing is not set here as it is for an import, since a missing file holds no key to
  // remove.
  ChangeRequest change;
  change.dryRun = request.dryRun;
  change.json = request.json;
  change.what = "unset";
  const std::string keyText = KeyText(key);
  return RunChange(invocation, change, [&](Orlo::XmlElement& root) {
    // RemoveSetting returns how many entries it removed. Zero means the key is not stored, and
    // returning kNotFound from the edit ends the change without a save and gives exit code 1.
    if (Store::Format::RemoveSetting(root, key) == 0) {
      ReportError(invocation,
                  invocation.path + ": " + keyText + " is not stored; the file is " + "unchanged");
      return ExitCode::kNotFound;
    }
    return ExitCode::kSuccess;
  });
}

}  // namespace

void AddUnsetCommand(CLI::App& app, Action& chosen) {
  // The options write into this object after the function has returned, so the callback and the
  // action share ownership of it.
  auto request = std::make_shared<UnsetRequest>();
  CLI::App* unset = app.add_subcommand("unset", "Remove one setting (every entry of its key)");
  unset->footer(std::string(kUnsetHelp) + "\n" + kOpenHostNote);
  // Four words is the longest form of a key, info TYPE ELEMENT ATTRIBUTE; `enabled` is a key of
  // one word.
  unset->add_option("KEY", request->words, "The key, as `get` and `list` take it")
      ->required()
      ->expected(1, 4);
  unset->add_flag("--dry-run", request->dryRun, "Print the change; write nothing");
  unset->add_flag("--json", request->json, "Print the change as JSON after the save");
  unset->callback([&chosen, request] {
    std::string error;
    // The key is checked during parsing, so a wrong one becomes a usage error of CLI11 before the
    // runtime file is opened. The valid key is copied into the action, which spares RunUnset any
    // check of its form.
    const std::optional<SettingKey> key = KeyFromWords(request->words, true, error);
    if (!key) throw CLI::ValidationError("KEY", error);
    chosen = [request, found = *key](const Invocation& invocation) {
      return RunUnset(invocation, *request, found);
    };
  });
}

}  // namespace Tool
