// Questions about where a save would go, answered without creating or changing anything.
#pragma once

#include <string>

namespace Tool {

// Whether this process may make a new file in `folder` (its permissions and a file system
// mounted for writing allow it), as a save's temporary file needs.
bool FolderAcceptsNewFiles(const std::string& folder);

}  // namespace Tool
