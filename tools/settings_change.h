// One change to the runtime file made in its tree, for `unset`, `import` and `set --dry-run`:
// the file read with the store's reading step, the change made in memory, what it changes
// told as the change objects of `watch`, and the file saved once (or, for a dry run, not at
// all). What a dry run prints is what the real run then changes, as both compare the same
// two versions of the settings.
#pragma once

#include <functional>
#include <string>

#include "tools/command.h"
#include "tools/settings_json.h"
#include "xml/xml_element.h"

namespace Tool {

struct ChangeRequest {
  bool dryRun = false;  // print the changes; write nothing
  bool json = false;    // print the changes after a real run too
  // Whether a missing file is started afresh (as a set would); else it is "not there".
  bool createMissing = false;
  // Whether the change starts from an empty document instead of the file's.
  bool fromEmpty = false;
  // What the command's words are, for messages: "unset profile".
  std::string what;
};

// Changes the document under `root`. Returns kSuccess to save (or, for a dry run, print),
// any other code to stop there with nothing written, having said why through `invocation`.
using TreeChange = std::function<ExitCode(Orlo::XmlElement& root)>;

// Reads the file, makes `change`, and saves the whole document in one durable save. Prints
//   {"changes": [ ...DiffSettings... ]}
// for a dry run and, with json, after the save. Exit codes: those of `change`; 1 the file is
// not there (unless createMissing); 3 it could not be written; 4 it cannot be read; 5 saved,
// then saved over by another process.
ExitCode RunChange(const Invocation& invocation, const ChangeRequest& request,
                   const TreeChange& change);

// The line RunChange prints for `changes` (a DiffSettings array).
std::string ChangesLine(const Json& changes);

}  // namespace Tool
