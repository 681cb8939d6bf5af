// Replacing a whole file so that it is never seen half-written.
#pragma once

#include <string>

namespace Platform {

// Makes `bytes` the whole content of the file at `path` (UTF-8). The bytes go to a new,
// unpredictably named temporary file in the same folder, are flushed to the device, and then
// replace the file in one step, so that readers, a crash or a power cut find either the old
// or the new content. A symbolic link keeps pointing where it did, a replaced file keeps its
// permission bits, and no temporary file is left behind; temporary files that dead processes
// left in the folder are removed. A file that may not be written is left unchanged. Only
// when no temporary file can be made, or the replace fails, is the file written in place.
// Returns whether the new content was written.
bool replaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace Platform
