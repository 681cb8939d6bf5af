// `watch [--once] [--timeout SECONDS] [--poll]`: one JSON line per change of the runtime
// file, as it happens. Each version is read with the store's reading step; nothing is
// created or changed.
#include <memory>
#include <string>

#include "tools/command.h"
#include "tools/file_watcher.h"
#include "tools/settings_file.h"
#include "tools/settings_json.h"
#include "tools/settings_watch.h"

namespace Tool {
namespace {

// Longest --timeout: a day, far past any script's wait, and within every timer's range.
constexpr double kMaxTimeoutSeconds = 24 * 60 * 60;

// The text is put together at run time because it quotes FileWatcher::kPollMilliseconds. Changing
// that constant changes the help with it.
std::string WatchHelp() {
  const std::string interval = std::to_string(FileWatcher::kPollMilliseconds) + " ms";
  return "Prints one JSON object per line for each change to the runtime file, as it happens, "
         "until\n"
         "interrupted:\n"
         "  {\"time\": \"2026-01-31T12:00:00.123Z\", \"changes\": [{\"key\": "
         "\"selected_profile\",\n"
         "   \"old\": \"Movie\", \"new\": \"Music\"}, ...]}\n"
         "Keys are those of `show --json`; a profile value also names \"type\", \"element\" and\n"
         "\"attribute\", an endpoint its \"guid\" (old and new are its tuning file); null where a\n"
         "setting is absent. A deleted file changes every setting to null. A version that cannot "
         "be\n"
         "read prints {\"time\": ..., \"error\": \"PATH: not parseable\"} and watching goes on; "
         "the next\n"
         "readable version is compared with the last readable one.\n"
         "The folder is watched (inotify on Linux, ReadDirectoryChangesW on Windows), so saves "
         "that\n"
         "replace the file are followed and a missing file is waited for; the steps of one save\n"
         "make one line. On a network or user-space file system the file is polled every " +
         interval +
         "\n"
         "instead, as standard error says. Standard error also says when watching has begun.\n"
         "Exit codes: 0 a change was printed (with --once: the first change); 1 --timeout ran out\n"
         "and nothing changed; 4 --timeout ran out and only unreadable versions came.";
}

// AddWatchCommand hands this function to RunWatch as its way of reading the file. It reports
// trouble through the returned version, so that one bad version need not end the watching.
SettingsVersion ReadVersion(const std::string& path) {
  SettingsVersion version;
  const SettingsReading read = ReadSettingsFile(path);
  // The failure and the state are copied before the outcome is tested, so an unsuccessful read
  // still carries its reason. Its settings stay as default constructed.
  version.failure = read.failure;
  version.state = read.state;
  if (read.outcome != ExitCode::kSuccess) return version;
  // Building the JSON allocates memory and can throw even though the file was read. Anything
  // thrown is turned into an out-of-memory version, replacing the failure and state copied above,
  // instead of leaving through RunWatch.
  try {
    version.settings = SettingsToJson(read.settings);
  } catch (...) {
    version.failure = Store::ReadFailure::kOutOfMemory;
    version.state = "out of memory";
  }
  return version;
}

}  // namespace

void AddWatchCommand(CLI::App& app, Action& chosen) {
  // The object starts with the defaults of WatchOptions, and an option that is not given leaves
  // its field alone. Shared ownership keeps it alive until the action runs.
  auto options = std::make_shared<WatchOptions>();
  CLI::App* watch =
      app.add_subcommand("watch", "Print each change to the runtime file as a JSON line");
  watch->footer(WatchHelp());
  watch->add_flag("--once", options->once,
                  "Exit after the first change printed (error lines do not end it)");
  // The range includes both ends, 0 and 86400 seconds. A value outside it is refused during
  // parsing, so RunWatch never gets a negative timeout from here.
  watch
      ->add_option("--timeout", options->timeoutSeconds,
                   "Exit after SECONDS (decimal: 0.5); exit code 1 when nothing changed")
      ->type_name("SECONDS")
      ->check(CLI::Range(0.0, kMaxTimeoutSeconds));
  watch->add_flag("--poll", options->forcePolling,
                  "Poll every " + std::to_string(FileWatcher::kPollMilliseconds) +
                      " ms even where the system would report changes");
  watch->callback([&chosen, options] {
    chosen = [options](const Invocation& invocation) {
      // The cast takes over RunWatch's number as it is, so the values it returns have to be those
      // of ExitCode. ReadVersion is passed as a function, which leaves it to RunWatch when to read
      // the file.
      return static_cast<ExitCode>(
          RunWatch(invocation.path, *options, ReadVersion, invocation.out, invocation.err));
    };
  });
}

}  // namespace Tool
