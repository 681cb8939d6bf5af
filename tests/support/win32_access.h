// Windows tests' ways of giving a file to others: an access list entry that lets everyone
// write it, and, under Wine, the Linux side of the Windows programs' files, where a test
// makes a file another Linux user's or gives it Linux permission bits. Windows only; on real
// Windows there is no Linux side and those calls report that.
#pragma once

#ifdef _WIN32

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// Adds an entry to the access list of the file at `path` that lets everyone do anything
// with it (under Wine this also makes it 0666 on the Linux side); false when it could not.
bool LetEveryoneWrite(const std::filesystem::path& path);

// The Linux path of `path`, or nothing where the program does not run under Wine.
std::optional<std::string> UnixPathOf(const std::filesystem::path& path);

// Runs the Linux program `arguments[0]` (an absolute path) with the other arguments to its
// end, as Wine starts a program that is no Windows executable; true when it succeeded.
bool RunUnixProgram(const std::vector<std::string>& arguments);

// Gives the file at `path` the Linux permission bits `mode` (chmod); false where that could
// not be done.
bool SetUnixMode(const std::filesystem::path& path, unsigned mode);

// Gives the file at `path` the Linux owner and group `id` (chown, as root); false where that
// could not be done.
bool SetUnixOwner(const std::filesystem::path& path, unsigned id);

}  // namespace TestSupport

#endif
