#include "tools/tool_app.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <sstream>

#include "kavix_runtime.h"
#include "tools/command.h"
#include "tools/command_examples.h"
#include "tools/console.h"
#include "tools/exit_codes.h"

namespace Tool {
namespace {

// The runtime file when neither -f nor the environment names one.
constexpr const char* kDefaultFile = "runtime.xml";
constexpr const char* kFileVariable = "KAVIX_RUNTIME_FILE";

// Every command group; a new group is one more file and one more entry here.
constexpr CommandGroup kCommandGroups[] = {AddShowCommand,  AddGetCommands,      AddSetCommands,
                                           AddWatchCommand, AddTransferCommands, AddCheckCommand,
                                           AddUnsetCommand, AddListCommand};

const char kDescription[] =
    "Looks at and changes a Kavix runtime file. Reading commands (show, list, get, watch, "
    "export, check) never create or change the file; set, unset and import store by the "
    "library's own store code, which the tool carries in itself (it loads no installed "
    "library), as a host's calls do.";

// What every help text ends with: where the file is, how to pass a text that starts with '-'.
std::string CommonHelp() {
  return std::string("The file is -f PATH, else $") + kFileVariable + ", else " + kDefaultFile +
         " in the current folder.\nAn argument that starts with '-' goes after '--': "
         "set profile -- -name\n";
}

// Every command's help ends with the common help, the command's own footer (set before) and
// the exit codes.
void AddFooters(CLI::App& app, const std::string& path) {
  for (CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    const std::string own = command->get_footer();
    const std::string name = path.empty() ? command->get_name() : path + " " + command->get_name();
    const std::string examples = CommandExamples(name);
    command->footer((own.empty() ? "" : own + "\n") + (examples.empty() ? "" : examples) +
                    CommonHelp() + "\n" + kExitCodeHelp);
    AddFooters(*command, name);
  }
}

}  // namespace

int RunTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  CLI::App app(kDescription, kProgramName);
  app.set_version_flag("--version", std::string(kProgramName) + " " + KAVIX_RUNTIME_VERSION_STRING);
  app.require_subcommand(1);
  app.fallthrough();
  std::string file;
  app.add_option("-f,--file", file, "The runtime file (UTF-8 path)");

  Action chosen;
  for (CommandGroup addGroup : kCommandGroups) addGroup(app, chosen);
  AddFooters(app, "");
  app.footer(CommandExamples("") + CommonHelp() + kOpenHostNote + "\n\n" + kExitCodeHelp);

  // CLI11 takes the arguments after the program name, last first.
  std::vector<std::string> rest;
  if (!arguments.empty()) {
    std::reverse_copy(std::next(arguments.begin()), arguments.end(), std::back_inserter(rest));
  }
  try {
    app.parse(rest);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    const std::vector<std::string> unknown = app.remaining();
    if (!unknown.empty()) {
      err << kProgramName << ": unknown command or extra argument: " << unknown.front() << '\n';
    }
    app.exit(e, err, err);
    return ToInt(ExitCode::kUsage);
  }
  if (app.count("--file") > 0 && file.empty()) {
    err << kProgramName << ": -f needs a path\n";
    return ToInt(ExitCode::kUsage);
  }
  if (!chosen) {
    err << kProgramName << ": no command given; run with --help\n";
    return ToInt(ExitCode::kUsage);
  }
  if (file.empty()) file = Utf8Environment(kFileVariable).value_or(kDefaultFile);
  const Invocation invocation{file, out, err};
  return ToInt(chosen(invocation));
}

}  // namespace Tool
