// `check`: whether the runtime file can be read, whether saves will land, and what the
// protocol left beside it. Reads only; never creates, changes or removes anything.
#include <memory>
#include <string>
#include <vector>

#include "tools/command.h"
#include "tools/file_watcher.h"
#include "tools/protocol_adapter.h"
#include "tools/save_checks.h"

namespace Tool {
namespace {

const char kCheckHelp[] =
    "Prints, one \"name: value\" line each: the file's state (readable, missing, or unreadable\n"
    "and why: not parseable, another root, over the size limit, not a regular file, not\n"
    "readable, not trusted: another user's link or file in a shared folder, which the\n"
    "library never reads), whether a symbolic link is followed (saves replace its target;\n"
    "the link stays), whether the file may be written, whether a temporary file can be made\n"
    "in its folder, what a save would therefore do, and each file the library left beside\n"
    "it: the copy of a file that could not be read (.bad) and the temporary files of saves,\n"
    "with whether the process that made one still runs. Changes nothing.\n"
    "Exit codes: 0 a readable runtime file; 1 missing; 4 unreadable (the kind of failure on\n"
    "standard error, in one line).";

void Line(const Invocation& invocation, const char* name, const std::string& value) {
  invocation.out << name << ": " << value << '\n';
}

std::string SaveVerdict(bool exists, bool writable, bool temporaryPossible) {
  if (exists && !writable) return "refused: the file may not be written";
  if (temporaryPossible) return "land in one step (a temporary file replaces the file)";
  if (exists) return "land by writing the file in place, which a crash can leave torn";
  return "refused: no file can be made in the folder";
}

std::string Describe(const ProtocolFile& file) {
  if (file.kind == ProtocolFile::Kind::kRejectedCopy) {
    return file.path + " (the bytes of a file that could not be read, kept when it was replaced)";
  }
  if (!file.sameNamespace) {
    return file.path +
           " (a save's temporary file, made on another machine or in another "
           "container by its process " +
           std::to_string(file.pid) + ": counted as a save in progress)";
  }
  return file.path + " (a save's temporary file; process " + std::to_string(file.pid) +
         (file.alive ? " still runs: a save is in progress)"
                     : " no longer runs: left by a save cut short)");
}

ExitCode RunCheck(const Invocation& invocation) {
  const std::string& path = invocation.path;
  const RuntimeRead read = ReadRuntime(path);

  Line(invocation, "file", path);
  if (read.failure == ReadFailure::kNone) {
    Line(invocation, "state", "readable runtime file");
  } else if (read.failure == ReadFailure::kMissing) {
    Line(invocation, "state", "missing");
  } else {
    Line(invocation, "state", std::string("unreadable: ") + DescribeReadFailure(read.failure));
  }

  std::string target;
  const LinkState link = SaveTarget(path, target);
  switch (link) {
    case LinkState::kNone:
    case LinkState::kNotSaved:
      Line(invocation, "link", "none");
      break;
    case LinkState::kFollowed:
      Line(invocation, "link", "followed to " + target + " (saves replace it; the link stays)");
      break;
    case LinkState::kNotFollowed:
      Line(invocation, "link", "not followed (another user's link in a shared folder, or a loop)");
      break;
  }
  const bool exists = FileExists(target);
  const bool writable = exists && MayWrite(target);
  Line(invocation, "writable", exists ? (writable ? "yes" : "no") : "no file yet");
  std::string folder;
  std::string name;
  SplitPath(target, folder, name);
  const bool temporaryPossible = FolderAcceptsNewFiles(folder);
  Line(invocation, "temporary in folder", temporaryPossible ? "possible" : "not possible");
  if (link == LinkState::kNotFollowed) {
    Line(invocation, "saves",
         "never through this link: the stores change only the document in memory");
  } else if (link == LinkState::kNotSaved) {
    Line(invocation, "saves", "never to this file: the stores change only the document in memory");
  } else {
    Line(invocation, "saves", SaveVerdict(exists, writable, temporaryPossible));
  }

  const std::vector<ProtocolFile> beside = FindProtocolFiles(path);
  if (beside.empty()) Line(invocation, "beside it", "nothing the library left");
  for (const ProtocolFile& file : beside) Line(invocation, "beside it", Describe(file));

  switch (read.failure) {
    case ReadFailure::kNone:
      return ExitCode::kSuccess;
    case ReadFailure::kMissing:
      ReportError(invocation, path + ": no such runtime file");
      return ExitCode::kNotFound;
    default:
      ReportError(invocation, path + ": unreadable: " + DescribeReadFailure(read.failure));
      return ExitCode::kUnreadable;
  }
}

}  // namespace

void AddCheckCommand(CLI::App& app, Action& chosen) {
  CLI::App* check = app.add_subcommand(
      "check", "Say whether the file is readable, whether saves will land, what lies beside it");
  check->footer(kCheckHelp);
  check->callback([&chosen] { chosen = RunCheck; });
}

}  // namespace Tool
