// `get KEY [--json]`: prints one stored value and a line feed, nothing else.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/command.h"
#include "tools/setting_keys.h"
#include "tools/shell_words.h"
#include "tools/terminal.h"

namespace Tool {
namespace {

// Registers the `get` subcommand and carries it out in two stages. While the command line is
// parsed, the words and the flag land in a shared request, and the callback turns the words into a
// key and stores an action in `chosen`. Only when that action is run is the runtime file read and
// the value printed, so a wrong key is refused before any file is touched.
struct GetRequest {
  std::vector<std::string> words;
  bool json = false;
};

const char kGetHelp[] =
    "KEY is one of\n"
    "  enabled                        the effect flag as the number LoadKavixEnable returns\n"
    "                                 (not stored: a host's load would store and return 1)\n"
    "  profile                        the selected profile\n"
    "  system-id                      the system identifier\n"
    "  info TYPE ELEMENT ATTRIBUTE    a value stored under a profile type\n"
    "  peripheral GUID                the tuning file selected for an audio endpoint\n"
    "as separate arguments, or as one argument quoted as `list` prints it. The value is\n"
    "printed as stored, byte for byte; on a terminal, the bytes of controls (C0, DEL, C1,\n"
    "bidirectional) are written as \\xNN, and --json writes them as \\uNNNN.\n"
    "--json prints the setting in the shape of `show --json`, null when it is not stored:\n"
    "  {\"profiles\": [{\"type\": \"Movie\", \"values\": [{\"element\": \"eq\", \"attribute\":\n"
    "   \"gain\", \"value\": \"5\"}]}]}\n"
    "Exit codes: 0 printed; 1 no runtime file, or the value is not stored; 2 not a key; 4 the\n"
    "file cannot be read.";

ExitCode RunGet(const Invocation& invocation, const GetRequest& request, const SettingKey& key) {
  RuntimeSettings settings;
  const ExitCode read = ReadForCommand(invocation, settings);
  if (read != ExitCode::kSuccess) return read;
  // An empty optional means not stored; a stored empty text still counts as a value and prints as
  // a bare line feed.
  const std::optional<std::string> value = KeyValue(settings, key);
  if (request.json) {
    // Printed before the check for a missing value, so that a key that is not stored still gives
    // its JSON on the output, along with the error and kNotFound.
    invocation.out << ForTerminal(invocation.out, KeyToJson(settings, key).dump()) << '\n';
  }
  if (!value) {
    ReportError(invocation, invocation.path + ": " + KeyText(key) + " is not stored");
    return ExitCode::kNotFound;
  }
  if (!request.json) {
    // Escaping is for terminals only; a pipe or a file receives the stored bytes unchanged.
    invocation.out << (IsTerminal(invocation.out) ? EscapeControlBytes(*value) : *value) << '\n';
  }
  return ExitCode::kSuccess;
}

}  // namespace

void AddGetCommands(CLI::App& app, Action& chosen) {
  // Shared because the parser writes into it through the options and the action reads it after
  // this function has returned.
  auto request = std::make_shared<GetRequest>();
  CLI::App* get = app.add_subcommand(
      "get", "Print one stored value and a line feed; exit code 1 when it is not stored");
  get->footer(kGetHelp);
  get->add_option("KEY", request->words, "The key, as `list` prints it")
      ->required()
      ->expected(1, 4);
  get->add_flag("--json", request->json, "Print the setting as JSON (null when not stored)");
  // `chosen` is held by reference, so it must outlive the parsing.
  get->callback([&chosen, request] {
    std::string error;
    const std::optional<SettingKey> key = KeyFromWords(request->words, false, error);
    // Thrown inside the callback, so it leaves through CLI11's parse as an error about KEY, and
    // `chosen` stays as it was.
    if (!key) throw CLI::ValidationError("KEY", error);
    // The key is copied into the action, as the local optional ends with the callback.
    chosen = [request, found = *key](const Invocation& invocation) {
      return RunGet(invocation, *request, found);
    };
  });
}

}  // namespace Tool
