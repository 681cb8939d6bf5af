// `show [--json]`: every setting of the runtime file, as the loads would answer it.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/command.h"
#include "tools/setting_keys.h"
#include "tools/settings_json.h"
#include "tools/shell_words.h"
#include "tools/terminal.h"

namespace Tool {
namespace {

// Printed in the table for a setting that is not stored.
constexpr const char* kNotStored = "(not stored)";
// Spaces between the key column and the value column.
constexpr std::size_t kColumnGap = 2;

using Row = std::pair<std::string, std::string>;

// One row per key: the key as the arguments of the `get` command that prints it, the value
// as one shell word (tools/shell_words.h), so that a stored "(not stored)" reads '(not
// stored)' and every row stays one line of printable bytes.
std::vector<Row> TableRows(const RuntimeSettings& settings) {
  std::vector<Row> rows;
  for (const SettingKey& key : SingleKeys()) {
    const std::optional<std::string> value = KeyValue(settings, key);
    rows.emplace_back(KeyText(key), value ? QuoteWord(*value) : kNotStored);
  }
  for (const SettingKey& key : StoredKeys(settings)) {
    if (key.kind != SettingKind::kProfileValue && key.kind != SettingKind::kEndpoint) continue;
    rows.emplace_back(KeyText(key), QuoteWord(KeyValue(settings, key).value_or("")));
  }
  return rows;
}

// The columns `text` takes on a terminal: one per character of its UTF-8 (quoted keys hold
// no other bytes past ASCII).
std::size_t Columns(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u;
  }));
}

void PrintTable(std::ostream& out, const std::vector<Row>& rows) {
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, Columns(row.first));
  for (const Row& row : rows) {
    out << row.first << std::string(width - Columns(row.first) + kColumnGap, ' ') << row.second
        << '\n';
  }
}

}  // namespace

void AddShowCommand(CLI::App& app, Action& chosen) {
  auto json = std::make_shared<bool>(false);
  CLI::App* show = app.add_subcommand(
      "show",
      "Print every setting as the loads would answer it, one line each (keys as `get` takes "
      "them, keys and values quoted as a shell reads them)");
  show->add_flag("--json", *json, "Print the settings as one JSON object");
  show->callback([&chosen, json] {
    chosen = [json](const Invocation& invocation) {
      RuntimeSettings settings;
      const ExitCode read = ReadForCommand(invocation, settings);
      if (read != ExitCode::kSuccess) return read;
      if (*json) {
        invocation.out << ForTerminal(invocation.out, SettingsToJson(settings).dump(2)) << '\n';
      } else {
        PrintTable(invocation.out, TableRows(settings));
      }
      return ExitCode::kSuccess;
    };
  });
}

}  // namespace Tool
