// `set SETTING VALUE...`: stores one setting through the store's own stores, as a host's
// call does. The file is first read with the store's reading step (an unreadable file is
// left alone, where an open would set it aside) and the texts are checked against what the
// library stores, before anything is opened. Whether and how the save landed is the store's
// own result of the call; the file is read afterwards only to tell whether another process
// has saved over it since. A dry run makes the same store's edit of the format in the tree
// it read.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kavix_runtime.h"
#include "store/call_result.h"
#include "store/format/flag_value.h"
#include "store/format/setting_edits.h"
#include "store/runtime_store.h"
#include "tools/command.h"
#include "tools/setting_refusals.h"
#include "tools/setting_table.h"
#include "tools/settings_change.h"
#include "tools/settings_file.h"
#include "xml/xml_element.h"

namespace Tool {
namespace {

namespace Format = Store::Format;
using Orlo::XmlElement;

// The steps of one set command.
struct SetSteps {
  // The first reason the library would refuse the arguments, or empty.
  std::function<std::string()> refusal;
  // Stores the setting through the exports while the file is open.
  std::function<void()> store;
  // The same store's edit of the format (store/format/setting_edits.h), made in a tree.
  std::function<void(XmlElement&)> edit;
  // Whether the settings read back from disk hold the stored value.
  std::function<bool(const RuntimeSettings&)> stored;
};

// A dry run: the store's own edit, made in the file's tree, which is never saved; the change
// it makes is printed as `watch` prints changes. A tree that the change would take past the
// file size limit is refused, as the store refuses it.
ExitCode RunDrySet(const Invocation& invocation, const SetSteps& steps) {
  const std::string refusal = steps.refusal();
  if (!refusal.empty()) {
    ReportError(invocation, "refused: " + refusal + "; " + invocation.path + " is unchanged");
    return ExitCode::kRefused;
  }
  ChangeRequest change;
  change.dryRun = true;
  change.createMissing = true;
  change.what = "set";
  return RunChange(invocation, change, [&](XmlElement& root) {
    steps.edit(root);
    if (Store::RenderRuntimeFile(root).size() > Store::kMaxRuntimeFileBytes) {
      Store::FileOutcome tooLarge;
      tooLarge.kind = Store::FileOutcome::Kind::kTooLarge;
      ReportError(invocation, "refused: " + Store::OutcomeText(tooLarge, invocation.path) + "; " +
                                  invocation.path + " is unchanged");
      return ExitCode::kRefused;
    }
    return ExitCode::kSuccess;
  });
}

ExitCode RunSet(const Invocation& invocation, const SetSteps& steps) {
  const SettingsReading before = ReadSettingsFile(invocation.path);
  if (before.outcome == ExitCode::kUnreadable) {
    ReportError(invocation, before.reason);
    return ExitCode::kUnreadable;
  }
  const std::string refusal = steps.refusal();
  if (!refusal.empty()) {
    ReportError(invocation, "refused: " + refusal + "; " + invocation.path + " is unchanged");
    return ExitCode::kRefused;
  }
  int result = KAVIX_RESULT_OUT_OF_MEMORY;
  std::string text = "Memory ran out";
  try {
    // Merging, so that a set that races a merging host keeps that host's changes.
    Store::SetSharing(KAVIX_SHARING_MERGE);
    Store::BeginCall();
    Store::OpenRuntimeFile(invocation.path.c_str());
    Store::BeginCall();
    steps.store();
    result = Store::LastResult();
    text = Store::LastResultText();
  } catch (...) {
    // Out of memory copying the arguments: nothing was stored.
  }
  Store::CloseRuntimeFile();
  if (result >= KAVIX_RESULT_NO_DOCUMENT) {
    ReportError(invocation, invocation.path + ": not saved, it is left as it was: " + text);
    return ExitCode::kRefused;
  }
  const SettingsReading after = ReadSettingsFile(invocation.path);
  if (after.outcome != ExitCode::kSuccess || !steps.stored(after.settings)) {
    ReportError(invocation, invocation.path + ": " + kSavedOverText);
    return ExitCode::kSavedOver;
  }
  return ExitCode::kSuccess;
}

constexpr const char* kDryRunHelp = "Print the change as `watch` does (JSON); write nothing";

// Adds the command `name`; `make` turns its parsed arguments into its steps.
// `setDryRun` is set's own --dry-run, given before the setting's word.
CLI::App* AddSetter(CLI::App& set, Action& chosen, const std::shared_ptr<bool>& setDryRun,
                    const char* name, const char* description, std::function<SetSteps()> make) {
  CLI::App* command = set.add_subcommand(name, description);
  command->footer(kOpenHostNote);
  auto dryRun = std::make_shared<bool>(false);
  command->add_flag("--dry-run", *dryRun, kDryRunHelp);
  command->callback([&chosen, make, dryRun, setDryRun] {
    const SetSteps steps = make();
    const bool dry = *dryRun || *setDryRun;
    chosen = [steps, dry](const Invocation& invocation) {
      return dry ? RunDrySet(invocation, steps) : RunSet(invocation, steps);
    };
  });
  return command;
}

}  // namespace

void AddSetCommands(CLI::App& app, Action& chosen) {
  CLI::App* set = app.add_subcommand(
      "set", "Store one setting as the library stores it, and say whether the save landed");
  set->require_subcommand(1);
  set->footer(kOpenHostNote);
  // Before the setting's word (set --dry-run profile X) as after it (set profile X --dry-run).
  auto dryRun = std::make_shared<bool>(false);
  set->add_flag("--dry-run", *dryRun, kDryRunHelp);

  auto flag = std::make_shared<std::string>();
  AddSetter(*set, chosen, dryRun, kEnabledWord, "Store the effect flag",
            [flag] {
              const int enable = *flag == "1" ? 1 : 0;
              return SetSteps{
                  [] { return std::string(); }, [enable] { Store::SaveKavixEnable(enable); },
                  [enable](XmlElement& root) {
                    Format::StoreScalar(root, Format::kEnabledElement, Format::FlagText(enable));
                  },
                  [enable](const RuntimeSettings& settings) {
                    return settings.enabled && *settings.enabled == enable;
                  }};
            })
      ->add_option("VALUE", *flag, "0 or 1")
      ->required()
      ->check(CLI::IsMember({"0", "1"}));

  for (const TextSettingRow& row : kTextSettingRows) {
    auto text = std::make_shared<std::string>();
    AddSetter(*set, chosen, dryRun, row.command, row.setHelp,
              [text, &row] {
                const std::string value = *text;
                return SetSteps{[value, &row] { return ValueRefusal(row.what, value); },
                                [value, &row] { row.store(value.c_str()); },
                                [value, &row](XmlElement& root) {
                                  Format::StoreScalar(root, TextElementOf(row.field), value);
                                },
                                [value, &row](const RuntimeSettings& settings) {
                                  return settings.*(row.field) == value;
                                }};
              })
        ->add_option(row.argument, *text, row.argumentHelp)
        ->required();
  }

  auto info = std::make_shared<std::array<std::string, 4>>();
  CLI::App* infoCommand = AddSetter(
      *set, chosen, dryRun, kInfoWord, "Store a value under a profile type, element and attribute",
      [info] {
        const std::array<std::string, 4> texts = *info;
        return SetSteps{[texts] {
                          std::string refusal = ProfileTypeRefusal(texts[0]);
                          const std::vector<std::string> more =
                              ProfileValueRefusals(texts[1], texts[2], texts[3]);
                          return !refusal.empty() || more.empty() ? refusal : more.front();
                        },
                        [texts] {
                          Store::SaveProfileInfo(texts[0].c_str(), texts[1].c_str(),
                                                 texts[2].c_str(), texts[3].c_str());
                        },
                        [texts](XmlElement& root) {
                          Format::StoreProfileValue(root, texts[0], texts[1], texts[2], texts[3]);
                        },
                        [texts](const RuntimeSettings& settings) {
                          const std::string* value =
                              FindProfileValue(settings, texts[0], texts[1], texts[2]);
                          return value != nullptr && *value == texts[3];
                        }};
      });
  infoCommand->add_option("TYPE", (*info)[0], "Profile type")->required();
  infoCommand->add_option("ELEMENT", (*info)[1], "Element name")->required();
  infoCommand->add_option("ATTRIBUTE", (*info)[2], "Attribute name")->required();
  infoCommand->add_option("VALUE", (*info)[3], "Value")->required();

  auto peripheral = std::make_shared<std::array<std::string, 2>>();
  CLI::App* peripheralCommand = AddSetter(
      *set, chosen, dryRun, kPeripheralWord, "Store the tuning file selected for an audio endpoint",
      [peripheral] {
        const std::array<std::string, 2> texts = *peripheral;
        return SetSteps{
            [texts] {
              const std::vector<std::string> refusals = EndpointRefusals(texts[0], texts[1]);
              return refusals.empty() ? std::string() : refusals.front();
            },
            [texts] { Store::SaveSelectedPeripheral(texts[0].c_str(), texts[1].c_str()); },
            [texts](XmlElement& root) { Format::StoreTuningFile(root, texts[0], texts[1]); },
            [texts](const RuntimeSettings& settings) {
              const std::string* tuningFile = FindTuningFile(settings, texts[0]);
              return tuningFile != nullptr && *tuningFile == texts[1];
            }};
      });
  peripheralCommand->add_option("GUID", (*peripheral)[0], "Endpoint identifier")->required();
  peripheralCommand->add_option("TUNING_FILE", (*peripheral)[1], "Tuning file")->required();
}

}  // namespace Tool
