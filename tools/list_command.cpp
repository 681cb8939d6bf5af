// `list [--json]`: every key that the runtime file answers, one a line, as `get` takes it.
#include <memory>
#include <string>

#include "tools/command.h"
#include "tools/setting_keys.h"
#include "tools/shell_words.h"

namespace Tool {
namespace {

// Registers the `list` subcommand, whose callback stores an action in `chosen` for the caller to
// run later. The action reads the runtime file, then prints its stored keys, either as lines of
// quoted text or as one JSON array. Both forms walk the same StoredKeys, so they name the same
// keys in the same order.
const char kListHelp[] =
    "Each line is a key as `get` and `unset` take it, its words quoted as a shell reads them\n"
    "(a word holding a space or a quote in '...', one holding a control byte or bytes that\n"
    "are not UTF-8 in $'...' with \\xNN), so that a line pasted after `get` prints the value.\n"
    "Keys that are not stored are not listed. --json prints one array of the keys' words:\n"
    "  [[\"profile\"], [\"info\", \"Movie\", \"eq\", \"gain\"], [\"peripheral\", \"{0.0.0}\"]]\n"
    "with texts that are not UTF-8 as {\"hex\": ...}.\n"
    "Exit codes: 0 listed (none, for an empty file); 1 no runtime file; 4 the file cannot be\n"
    "read.";

}  // namespace

void AddListCommand(CLI::App& app, Action& chosen) {
  // Shared, since the flag is written during parsing and read when the action runs, after this
  // function has returned.
  auto json = std::make_shared<bool>(false);
  CLI::App* list = app.add_subcommand("list", "Print every stored key, one a line");
  list->footer(kListHelp);
  list->add_flag("--json", *json, "Print the keys as one JSON array");
  list->callback([&chosen, json] {
    chosen = [json](const Invocation& invocation) {
      RuntimeSettings settings;
      const ExitCode read = ReadForCommand(invocation, settings);
      if (read != ExitCode::kSuccess) return read;
      if (*json) {
        Json keys = Json::array();
        for (const SettingKey& key : StoredKeys(settings)) {
          Json words = Json::array();
          // A key becomes an array of its words, so the words need no shell quoting here: the
          // selected profile's key is ["profile"].
          for (const std::string& word : KeyWords(key)) words.push_back(TextToJson(word));
          keys.push_back(words);
        }
        // Without an indent, dump writes everything on one line; with no keys that line is [].
        invocation.out << keys.dump() << '\n';
      } else {
        for (const SettingKey& key : StoredKeys(settings)) {
          invocation.out << KeyText(key) << '\n';
        }
      }
      return ExitCode::kSuccess;
    };
  });
}

}  // namespace Tool
