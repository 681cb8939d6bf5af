// The floor of a durable save: the plain POSIX sequence that any atomic, durable replace of
// a file needs, with nothing else (no link resolution, no permission copy, no cleanup).
#pragma once

#include <string>

namespace Bench {

// Opens `path`.tmp with O_CREAT | O_EXCL, writes `bytes`, fsyncs and closes it, renames it
// over `path`, then opens the folder, fsyncs and closes it. Returns whether every step
// succeeded.
bool durableReplace(const std::string& path, const std::string& bytes);

}  // namespace Bench
