// The steps of `export` and `import`, apart from their command-line options.
#pragma once

#include <string>

#include "tools/command.h"

namespace Tool {

// Prints the settings as `show --json` does, or writes them to `output` (non-empty) in one
// replace. Reads the runtime file only.
ExitCode RunExport(const Invocation& invocation, const std::string& output);

struct ImportRequest {
  std::string input;     // a file's UTF-8 path, or "-" for standard input
  bool replace = false;  // the file then holds exactly the imported settings
  bool force = false;    // --replace with a document that lists no setting empties the file
  bool dryRun = false;   // print the changes; write nothing
  bool json = false;     // print the changes after the save too
};

// Checks the whole document, then stores it in the runtime file in one durable save.
ExitCode RunImport(const Invocation& invocation, const ImportRequest& request);

}  // namespace Tool
