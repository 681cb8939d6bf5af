// `get SETTING`: prints one stored value and a line feed, nothing else.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tools/command.h"
#include "tools/setting_table.h"

namespace Tool {
namespace {

// Picks the value out of the settings, or gives nothing when it is not stored.
using Pick = std::function<std::optional<std::string>(const RuntimeSettings&)>;

// Adds the command `name` that prints what `pick` finds, `missing` naming it when absent.
CLI::App* AddGetter(CLI::App& get, Action& chosen, const char* name, const char* description,
                    std::shared_ptr<Pick> pick) {
  CLI::App* command = get.add_subcommand(name, description);
  command->callback([&chosen, pick, name] {
    chosen = [pick, name](const Invocation& invocation) {
      RuntimeSettings settings;
      const ExitCode read = ReadForCommand(invocation, settings);
      if (read != ExitCode::kSuccess) return read;
      const std::optional<std::string> value = (*pick)(settings);
      if (!value) {
        ReportError(invocation, invocation.path + ": no " + name + " stored");
        return ExitCode::kNotFound;
      }
      invocation.out << *value << '\n';
      return ExitCode::kSuccess;
    };
  });
  return command;
}

std::optional<std::string> Found(const std::string* text) {
  if (text == nullptr) return std::nullopt;
  return *text;
}

}  // namespace

void AddGetCommands(CLI::App& app, Action& chosen) {
  CLI::App* get = app.add_subcommand(
      "get", "Print one stored value and a line feed; exit code 1 when it is not stored");
  get->require_subcommand(1);

  AddGetter(*get, chosen, "enabled",
            "The effect flag as the number LoadKavixEnable returns (exit code 1 when no flag "
            "is stored, where a host's load would store and return 1)",
            std::make_shared<Pick>([](const RuntimeSettings& settings) {
              return settings.enabled
                         ? std::optional<std::string>(std::to_string(*settings.enabled))
                         : std::nullopt;
            }));
  for (const TextSettingRow& row : kTextSettingRows) {
    const auto field = row.field;
    AddGetter(*get, chosen, row.command, row.getHelp,
              std::make_shared<Pick>(
                  [field](const RuntimeSettings& settings) { return settings.*field; }));
  }

  auto info = std::make_shared<std::array<std::string, 3>>();
  CLI::App* infoCommand = AddGetter(
      *get, chosen, "info", "The value stored under a profile type, element and attribute",
      std::make_shared<Pick>([info](const RuntimeSettings& settings) {
        return Found(FindProfileValue(settings, (*info)[0], (*info)[1], (*info)[2]));
      }));
  infoCommand->add_option("TYPE", (*info)[0], "Profile type")->required();
  infoCommand->add_option("ELEMENT", (*info)[1], "Element name")->required();
  infoCommand->add_option("ATTRIBUTE", (*info)[2], "Attribute name")->required();

  auto guid = std::make_shared<std::string>();
  CLI::App* peripheral =
      AddGetter(*get, chosen, "peripheral", "The tuning file selected for an audio endpoint",
                std::make_shared<Pick>([guid](const RuntimeSettings& settings) {
                  return Found(FindTuningFile(settings, *guid));
                }));
  peripheral->add_option("GUID", *guid, "Endpoint identifier, compared byte for byte")->required();
}

}  // namespace Tool
