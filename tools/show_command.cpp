// `show [--json]`: every setting of the runtime file, as the loads would answer it.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/command.h"
#include "tools/setting_table.h"
#include "tools/settings_json.h"

namespace Tool {
namespace {

// Printed in the table for a setting that is not stored.
constexpr const char* kNotStored = "(not stored)";
// Spaces between the key column and the value column.
constexpr std::size_t kColumnGap = 2;

using Row = std::pair<std::string, std::string>;

// `text` with each control character (below 0x20, and 0x7F) written as \xNN, so that every
// row stays one line; all other bytes are printed as they are.
std::string Printable(const std::string& text) {
  constexpr const char* kHexDigits = "0123456789abcdef";
  std::string printable;
  for (char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value == 0x7F) {
      printable += "\\x";
      printable += kHexDigits[value >> 4];
      printable += kHexDigits[value & 0x0Fu];
    } else {
      printable += byte;
    }
  }
  return printable;
}

// One row per key; each key is written as the arguments of the `get` command that prints it.
std::vector<Row> TableRows(const RuntimeSettings& settings) {
  std::vector<Row> rows;
  rows.emplace_back("enabled", settings.enabled ? std::to_string(*settings.enabled) : kNotStored);
  for (const TextSettingRow& row : kTextSettingRows) {
    rows.emplace_back(row.command, (settings.*(row.field)).value_or(kNotStored));
  }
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
  std::vector<Row> printable;
  for (const Row& row : rows) {
    printable.emplace_back(Printable(row.first), Printable(row.second));
    width = std::max(width, printable.back().first.size());
  }
  for (const Row& row : printable) {
    out << row.first << std::string(width - row.first.size() + kColumnGap, ' ') << row.second
        << '\n';
  }
}

}  // namespace

void AddShowCommand(CLI::App& app, Action& chosen) {
  auto json = std::make_shared<bool>(false);
  CLI::App* show = app.add_subcommand(
      "show",
      "Print every setting as the loads would answer it, one line each (keys as `get` takes "
      "them, control characters as \\xNN)");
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
