// `show [--json]`: every setting of the runtime file, as the loads would answer it.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/command.h"
#include "tools/settings_json.h"

namespace Tool {
namespace {

// Printed in the table for a setting that is not stored.
constexpr const char* kNotStored = "(not stored)";
// Spaces between the key column and the value column.
constexpr std::size_t kColumnGap = 2;

using Row = std::pair<std::string, std::string>;

// One row per key; each key is written as the arguments of the `get` command that prints it.
std::vector<Row> TableRows(const RuntimeSettings& settings) {
  std::vector<Row> rows;
  rows.emplace_back("enabled", settings.enabled ? std::to_string(*settings.enabled) : kNotStored);
  rows.emplace_back("profile", settings.selected_profile.value_or(kNotStored));
  rows.emplace_back("system-id", settings.system_id.value_or(kNotStored));
  for (const Profile& profile : settings.profiles) {
    for (const ProfileValue& value : profile.values) {
      rows.emplace_back("info " + profile.type + " " + value.element + " " + value.attribute,
                        value.value);
    }
  }
  for (const Peripheral& peripheral : settings.peripherals) {
    rows.emplace_back("peripheral " + peripheral.guid, peripheral.tuning_file);
  }
  return rows;
}

void PrintTable(std::ostream& out, const std::vector<Row>& rows) {
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, row.first.size());
  for (const Row& row : rows) {
    out << row.first << std::string(width - row.first.size() + kColumnGap, ' ') << row.second
        << '\n';
  }
}

}  // namespace

void AddShowCommand(CLI::App& app, Action& chosen) {
  auto json = std::make_shared<bool>(false);
  CLI::App* show = app.add_subcommand(
      "show", "Print every setting as the loads would answer it (keys as `get` takes them)");
  show->add_flag("--json", *json, "Print the settings as one JSON object");
  show->callback([&chosen, json] {
    chosen = [json](const Invocation& invocation) {
      RuntimeSettings settings;
      const ExitCode read = ReadForCommand(invocation, settings);
      if (read != ExitCode::kSuccess) return read;
      if (*json) {
        invocation.out << SettingsToJson(settings).dump(2) << '\n';
      } else {
        PrintTable(invocation.out, TableRows(settings));
      }
      return ExitCode::kSuccess;
    };
  });
}

}  // namespace Tool
