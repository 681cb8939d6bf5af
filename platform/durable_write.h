// Replacing a whole file so that it is never seen half-written.
#pragma once

#include <string>
#include <vector>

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

// Makes a new file at `path` holding `bytes`, the same way, but only while no file stands
// there: a file that appears meanwhile (another process's save) is never replaced. Returns
// whether the new file was made.
bool createFileContents(const std::string& path, const std::string& bytes);

// The temporary files that saves of `path` left behind when their process died, where a
// replace can leave no file for a moment (none elsewhere). One may hold a complete document
// whose save was cut short between the old file's removal and the new one's arrival.
std::vector<std::string> orphanedTemporaries(const std::string& path);

// Whether a running process is saving `path` at this moment (its temporary file exists).
bool saveInProgress(const std::string& path);

}  // namespace Platform
