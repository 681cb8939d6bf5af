// `check`: whether the runtime file can be read, whether saves will land, and what the
// protocol left beside it. Reads only; never creates, changes or removes anything. What a
// save would do is the store's own plan (Store::PlanSave), in the store's own words.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/call_result.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "tools/command.h"
#include "tools/settings_file.h"
#include "tools/settings_json.h"
#include "tools/shell_words.h"

namespace Tool {
namespace {

const char kCheckHelp[] =
    "Prints, one \"name: value\" line each: the file's state (readable, missing, or unreadable\n"
    "and why: not parseable and where parsing stopped, another root, over the size limit, not\n"
    "a regular file, not readable, not trusted: another user's link or file in a shared\n"
    "folder, which the library never reads), whether a symbolic link is followed (saves\n"
    "replace its target; the link stays), whether the file may be written, whether a\n"
    "temporary file can be made in its folder, what a save would therefore do (or why it\n"
    "never lands, as the library says it), and each file the library left beside it: the copy\n"
    "of a file that could not be read (.bad) and the temporary files of saves, with whether\n"
    "the process that made one still runs. Changes nothing. --json prints the same as one\n"
    "object, the names with _ for spaces and \"beside_it\" an array.\n"
    "Exit codes: 0 a readable runtime file; 1 missing; 4 unreadable (the kind of failure on\n"
    "standard error, in one line).";

// The report's lines, printed as "name: value" or, with --json, as one object whose members
// are the names with "_" for spaces ("beside it" an array of every such line).
struct Report {
  std::vector<std::pair<std::string, std::string>> lines;
  void add(const char* name, const std::string& value) { lines.emplace_back(name, value); }
};

void Print(const Invocation& invocation, const Report& report, bool json) {
  if (!json) {
    for (const auto& line : report.lines) {
      invocation.out << line.first << ": " << EscapeControlBytes(line.second) << '\n';
    }
    return;
  }
  Json object = Json::object();
  Json beside = Json::array();
  for (const auto& line : report.lines) {
    std::string name = line.first;
    std::replace(name.begin(), name.end(), ' ', '_');
    if (name == "beside_it") {
      beside.push_back(TextToJson(line.second));
    } else {
      object[name] = TextToJson(line.second);
    }
  }
  object["beside_it"] = beside;
  invocation.out << object.dump(2) << '\n';
}

std::string Describe(const Store::ProtocolFile& file) {
  if (file.kind == Store::ProtocolFile::Kind::kRejectedCopy) {
    return file.path + " (the bytes of a file that could not be read, kept when it was replaced)";
  }
  const std::string pid = std::to_string(file.processId);
  if (!file.sameNamespace) {
    return file.path +
           " (a save's temporary file, made on another machine or in another "
           "container by its process " +
           pid + ": counted as a save in progress)";
  }
  return file.path + " (a save's temporary file; process " + pid +
         (file.alive ? " still runs: a save is in progress)"
                     : " no longer runs: left by a save cut short)");
}

std::string Saves(const Store::SavePlan& plan) {
  switch (plan.way) {
    case Store::SavePlan::Way::kReplace:
      // Only trying can tell whether the rename and the file's access are granted, so the
      // fallback the save then takes is named, not ruled out.
      return "land in one step (a temporary file replaces the file), unless the rename or the "
             "file's access is refused to it: then by writing the file in place";
    case Store::SavePlan::Way::kInPlace:
      return "land by writing the file in place, which a crash can leave torn";
    case Store::SavePlan::Way::kNever:
      break;
  }
  return "never land: " + Store::OutcomeText(plan.refusal, plan.target);
}

ExitCode RunCheck(const Invocation& invocation, bool json) {
  const std::string& path = invocation.path;
  const SettingsReading read = ReadSettingsFile(path);
  Report report;

  report.add("file", path);
  if (read.outcome == ExitCode::kSuccess) {
    report.add("state", "readable runtime file");
  } else if (read.outcome == ExitCode::kNotFound) {
    report.add("state", "missing");
  } else {
    report.add("state", "unreadable: " + read.state);
  }

  // The plan of a save of what the file holds (a fresh document where it holds none), decided
  // by the save's own decision.
  std::unique_ptr<Orlo::XmlElement> fresh;
  if (!read.root) fresh.reset(Orlo::XmlElement::newDocument(Store::kRootName));
  const Store::SavePlan plan =
      Store::PlanSave(path, Store::RenderRuntimeFile(read.root ? *read.root : *fresh).size());
  if (!plan.link) {
    report.add("link", "none");
  } else if (plan.located) {
    report.add("link", "followed to " + plan.target + " (saves replace it; the link stays)");
  } else {
    report.add("link",
               "not followed (another user's link in a sticky world-writable folder, or a loop)");
  }
  if (plan.located) {
    report.add("writable", plan.exists    ? (plan.writable ? "yes" : "no")
                           : plan.missing ? "no file yet"
                                          : "no (not a regular file)");
    report.add("temporary in folder", plan.newFiles ? "possible" : "not possible");
  }
  report.add("saves", Saves(plan));

  const std::vector<Store::ProtocolFile> beside = Store::FindProtocolFiles(path);
  if (beside.empty()) report.add("beside it", "nothing the library left");
  for (const Store::ProtocolFile& file : beside) report.add("beside it", Describe(file));

  Print(invocation, report, json);
  if (read.outcome != ExitCode::kSuccess) ReportError(invocation, read.reason);
  return read.outcome;
}

}  // namespace

void AddCheckCommand(CLI::App& app, Action& chosen) {
  CLI::App* check = app.add_subcommand(
      "check", "Say whether the file is readable, whether saves will land, what lies beside it");
  check->footer(kCheckHelp);
  auto json = std::make_shared<bool>(false);
  check->add_flag("--json", *json,
                  "Print the report as one JSON object: {\"file\": ..., \"state\": ..., ...}");
  check->callback([&chosen, json] {
    const bool asJson = *json;
    chosen = [asJson](const Invocation& invocation) { return RunCheck(invocation, asJson); };
  });
}

}  // namespace Tool
