// `export [-o OUT]` and `import IN|- [--replace]`: every setting of the runtime file as the
// JSON of `show --json`, and such a document put back into a runtime file in one save.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "store/call_result.h"
#include "store/format/settings_merge.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "tools/command.h"
#include "tools/import_document.h"
#include "tools/setting_keys.h"
#include "tools/settings_change.h"
#include "tools/settings_file.h"
#include "tools/settings_import.h"
#include "tools/settings_json.h"
#include "tools/shell_words.h"
#include "tools/terminal.h"
#include "tools/transfer_commands.h"
#include "tools/unexported_content.h"
#include "xml/string_util.h"

namespace Tool {
namespace {

// The input name that means standard input.
constexpr const char* kStandardInput = "-";
// Items of a file that an export leaves out, listed by name before the rest is counted: a
// screenful says what kind of file it is.
constexpr std::size_t kMaxNotedItems = 20;

// The exit codes listed here have to match what RunExport returns. Code 3 covers two cases there,
// a save of OUT that failed and an OUT that is the runtime file itself, because both return
// kRefused.
const char kExportHelp[] =
    "Writes every setting as the JSON object of `show --json` (texts that are not UTF-8 as\n"
    "{\"hex\": ...}), to standard output or to OUT, which is replaced in one step. Reading\n"
    "only: the runtime file is never created or changed. What the file holds besides its\n"
    "settings (elements no load reads, later ones of a name, texts, prefixes), which an\n"
    "import cannot reproduce, is listed on standard error.\n"
    "Exit codes: 0 written; 1 no runtime file; 3 OUT could not be written (or is the runtime\n"
    "file itself); 4 the runtime file cannot be read.";

// The text ends in a newline because AddTransferCommands appends kOpenHostNote to it with no
// separator. Dropping that newline would run the two together in the footer.
const char kImportHelp[] =
    "Puts every setting of a JSON document as `export` writes it into the runtime file: each\n"
    "listed setting then answers as given, every other stays (with --replace the file holds\n"
    "exactly the listed settings). The whole document is checked first. Bytes that are not\n"
    "JSON, a JSON shape other than that of `show --json` (refused at its first token) or an\n"
    "unknown member, and a document larger than a runtime file may be (256 MiB), store\n"
    "nothing and exit 2. A text the library would refuse (a value holding both quote\n"
    "characters, an element name it cannot write) stores nothing either; every such refusal\n"
    "is named on standard error and the exit code is 3. Then the file is\n"
    "written in one durable save, by the library's own save code, so that a failure or a\n"
    "crash leaves it as it was or fully imported; a save that does not land says the\n"
    "library's reason (exit 3). Where another process saved over the file after this save,\n"
    "the settings that no longer answer as given are named (exit 5). A file that is there\n"
    "but cannot be read\n"
    "is left alone (exit 4): move it away first to start afresh. The JSON carries settings\n"
    "only: what else a file holds (other elements, comments, layout) is not exported.\n"
    "In a merge, null removes a setting, as `unset` does: {\"system_id\": null} the system\n"
    "identifier, a value {\"element\": E, \"attribute\": A, \"value\": null} one profile value,\n"
    "{\"type\": T, \"values\": null} a whole profile type, {\"guid\": G, \"tuning_file\":\n"
    "null} one endpoint. --replace with a document that lists no setting is refused (exit 2)\n"
    "unless --force is given. --dry-run and --json print the changes as `watch` does.\n";

// Standard input gives every byte as it is (binary on Windows).
void UseBinaryStandardInput() {
#ifdef _WIN32
  // In text mode the Windows C runtime turns CR LF into LF and takes a Ctrl-Z byte as the end of
  // input. The switch has to come before the first read of standard input, which is why RunImport
  // makes it ahead of ReadImportInput.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
}

// Says on standard error what the file (`bytes`, read as `root`) holds that the export
// leaves out.
void NoteUnexported(const Invocation& invocation, const Orlo::XmlElement& root,
                    const std::string& bytes) {
  // Two sources are needed: comments, CDATA sections and the like show only in the raw bytes,
  // while shadowed elements and unread attributes are found by walking the tree. The markup lines
  // come first, so they are the last to be cut by the limit below.
  std::vector<std::string> left = DroppedMarkup(bytes);
  for (std::string& line : UnexportedContent(root)) left.push_back(std::move(line));
  if (left.empty()) return;
  ReportError(invocation, "note: " + invocation.path + " holds " + std::to_string(left.size()) +
                              " thing(s) that no setting carries, which an import of this "
                              "export will not reproduce:");
  // With 23 items, 20 are printed and the last line says "and 3 more". The count in the heading
  // above is still the full 23. Names and texts come out of the file, so control bytes in them are
  // escaped before they reach a terminal.
  for (std::size_t i = 0; i < left.size() && i < kMaxNotedItems; ++i) {
    invocation.err << "  " << EscapeControlBytes(left[i]) << '\n';
  }
  if (left.size() > kMaxNotedItems) {
    invocation.err << "  and " << (left.size() - kMaxNotedItems) << " more\n";
  }
}

}  // namespace

ExitCode RunExport(const Invocation& invocation, const std::string& output) {
  // The outcome check has to stay ahead of the rest: read.root is dereferenced further down
  // without a null test.
  const SettingsReading read = ReadSettingsFile(invocation.path, true);
  if (read.outcome != ExitCode::kSuccess) {
    ReportError(invocation, read.reason);
    return read.outcome;
  }
  // The whole text is built in memory before any output is touched, so a failure while converting
  // the settings leaves OUT as it was.
  const std::string text = SettingsToJson(read.settings).dump(2) + "\n";
  // The note goes to the error stream, which keeps standard output pure JSON that can be piped
  // into an import. It is printed before OUT is checked, so it also appears when the export is
  // then refused.
  NoteUnexported(invocation, *read.root, read.bytes);
  // An empty name stands for standard output; it is what the -o option leaves when it is not
  // given.
  if (output.empty()) {
    invocation.out << ForTerminal(invocation.out, text);
    invocation.out.flush();
    return ExitCode::kSuccess;
  }
  std::error_code error;
  // The comparison is of the files the two names lead to, not of their spelling, so a symbolic
  // link, a hard link or a relative path to the runtime file is caught too. The error code
  // overload keeps an OUT that does not exist yet from throwing: the answer is then false and the
  // save goes ahead.
  if (std::filesystem::equivalent(std::filesystem::u8path(output),
                                  std::filesystem::u8path(invocation.path), error)) {
    ReportError(invocation, "refused: " + output + " is the runtime file itself; it is unchanged");
    return ExitCode::kRefused;
  }
  const Store::FileOutcome saved = Store::SaveFile(output, text);
  if (!saved) {
    ReportError(invocation,
                output + ": could not be written: " + Store::OutcomeText(saved, output));
    return ExitCode::kRefused;
  }
  return ExitCode::kSuccess;
}

ExitCode RunImport(const Invocation& invocation, const ImportRequest& request) {
  // The text starts with a semicolon because it is appended to the refusal messages below. It
  // holds only for returns made before RunChange, the first step here that can write the runtime
  // file.
  const std::string unchanged = "; nothing was imported, " + invocation.path + " is unchanged";
  // A document of another shape, or one larger than any runtime file, is refused before the
  // runtime file is opened: bad input, as bad arguments are.
  std::string bytes;
  const bool standardInput = request.input == kStandardInput;
  if (standardInput) UseBinaryStandardInput();
  // The two failures give different exit codes: an input that cannot be opened is "not found" (1),
  // while one that is too large counts as bad usage (2), like a document of the wrong shape.
  switch (ReadImportInput(standardInput ? std::string() : request.input, std::cin, bytes)) {
    case ImportInput::kRead:
      break;
    case ImportInput::kUnopenable:
      ReportError(invocation, request.input + ": cannot be opened for reading");
      return ExitCode::kNotFound;
    case ImportInput::kTooLarge:
      // Shifting right by 20 divides by 1048576 and so turns bytes into MiB: 268435456 bytes print
      // as 256.
      ReportError(invocation, "refused: " + request.input +
                                  " is larger than a runtime file may be (" +
                                  std::to_string(kMaxImportBytes >> 20) + " MiB)" + unchanged);
      return ExitCode::kUsage;
  }
  Json json;
  std::string shape;
  if (!ReadImportDocument(bytes, json, shape)) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // A reason that already begins with "not JSON" follows "is" directly; any other gets "not a
    // settings document: " put before it.
    ReportError(
        invocation,
        "refused: " + request.input + " is " +
            (shape.rfind("not JSON", 0) == 0 ? shape : "not a settings document: " + shape) +
            unchanged);
    return ExitCode::kUsage;
  }
  // Swapping with an empty temporary gives the buffer back at once, where clear() would usually
  // keep its capacity. The parsed document is all that is used from here on, and the input may
  // have been hundreds of megabytes.
  std::string().swap(bytes);
  // Nulls name settings to remove; what is left is stored.
  const std::vector<SettingKey> removals = TakeRemovals(json);
  RuntimeSettings settings;
  // One call both checks and converts: it returns the refusals and fills `settings`. The settings
  // are used only when the list is empty, so a document with one bad text is not imported in part.
  const std::vector<std::string> refusals = ImportRefusals(json, settings);
  if (!refusals.empty()) {
    // Every refusal is printed before the total, so that a document with several faults can be
    // corrected in one go.
    for (const std::string& refusal : refusals) ReportError(invocation, "refused: " + refusal);
    ReportError(invocation, std::to_string(refusals.size()) + " refused" + unchanged);
    return ExitCode::kRefused;
  }
  // Removals do not count as listed settings. A document holding only {"system_id": null} leaves
  // `settings` without a key and is refused under --replace unless --force is given. In a merge
  // the same document passes.
  if (request.replace && !request.force && StoredKeys(settings).empty()) {
    ReportError(invocation, "refused: " + request.input +
                                " lists no setting, and --replace would empty the file; give "
                                "--force to do so" +
                                unchanged);
    return ExitCode::kUsage;
  }
  // The edit below works on a tree in memory, and RunChange does the reading and saving around it.
  // RunUnset goes the same way but does not set createMissing or fromEmpty.
  ChangeRequest change;
  change.dryRun = request.dryRun;
  change.json = request.json;
  change.createMissing = true;
  change.fromEmpty = request.replace;
  change.what = "import";
  RuntimeSettings merged;
  // Removals come before the merge, so a setting that is both removed and listed ends up stored;
  // the other order would delete what was just imported. The number of entries removed is ignored
  // here: a null for a setting that is not stored is no error, whereas `unset` reports it.
  const ExitCode outcome = RunChange(invocation, change, [&](Orlo::XmlElement& root) {
    for (const SettingKey& key : removals) Store::Format::RemoveSetting(root, key);
    Store::Format::MergeSettings(root, settings);
    // This records what the edited tree answers, for the comparison with the document after the
    // save. Both variables are captured by reference, so they have to outlive the RunChange call.
    merged = SettingsFromDocument(root);
    return ExitCode::kSuccess;
  });
  // After this line the outcome is success and the change is no dry run, so the closing message
  // may say "imported".
  if (outcome != ExitCode::kSuccess || request.dryRun) return outcome;
  // A setting listed twice with different values: the last one is stored.
  for (const std::string& line : UnreproducedSettings(settings, merged)) {
    ReportError(invocation, "not reproduced: " + line);
  }
  // With --json this sentence is left out, so that standard output stays readable as JSON.
  if (!request.json) {
    invocation.out << "imported into " << invocation.path
                   << (request.replace ? " (replacing every setting)" : " (merged)") << '\n';
  }
  return outcome;
}

// Nothing runs while the arguments are parsed: each callback only puts an action into `chosen`,
// which is run later with an Invocation. `chosen` is captured by reference and so has to live
// until parsing is over.
void AddTransferCommands(CLI::App& app, Action& chosen) {
  // CLI11 keeps a reference to the variable it fills, and parsing happens after this function has
  // returned. The callback and the action therefore share ownership of the string; a local
  // variable would be gone by then.
  auto output = std::make_shared<std::string>();
  CLI::App* exporter =
      app.add_subcommand("export", "Write every setting as JSON (as show --json) for import");
  exporter->footer(kExportHelp);
  exporter->add_option("-o,--output", *output, "Write to OUT instead of standard output")
      ->type_name("OUT");
  exporter->callback([&chosen, output] {
    chosen = [output](const Invocation& invocation) { return RunExport(invocation, *output); };
  });

  auto request = std::make_shared<ImportRequest>();
  CLI::App* importer =
      app.add_subcommand("import", "Store every setting of a JSON document in one save");
  importer->footer(std::string(kImportHelp) + kOpenHostNote +
                   "\nExit codes: 0 imported; 1 IN "
                   "cannot be opened; 2 --replace of a document that lists no setting, without "
                   "--force; 3 refused or not written, the file left as it was; 4 the "
                   "runtime file cannot be read; 5 saved, then saved over by another process.");
  importer->add_option("IN", request->input, "The JSON document, or - for standard input")
      ->required();
  importer->add_flag("--replace", request->replace,
                     "The file then holds exactly the imported settings");
  // Without --replace this flag is accepted and changes nothing, since RunImport looks at it only
  // together with `replace`.
  importer->add_flag("--force", request->force,
                     "With --replace, empty the file when the document lists no setting");
  importer->add_flag("--dry-run", request->dryRun, "Print the changes; write nothing");
  importer->add_flag("--json", request->json, "Print the changes as JSON after the save");
  importer->callback([&chosen, request] {
    chosen = [request](const Invocation& invocation) { return RunImport(invocation, *request); };
  });
}

}  // namespace Tool
