// What the store needs of the system to say why a call failed and to write its diagnostic
// log: the system's error code and text, and a log file opened so that writing it can never
// block, fail or harm a call. Primitives only; what is logged is decided in
// store/call_result.cpp.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace Platform {

// The system's error code of the last failed call on this thread (errno, or GetLastError on
// Windows); read it at once after the failure.
int lastSystemError();
// Sets that code to 0, before a call that reports failure with no code of its own.
void clearSystemError();
// The system's own text for `code`, as one line of UTF-8 (strerror, or FormatMessageW in the
// user's language on Windows); empty for 0 or a code the system cannot name.
std::string systemErrorText(int code);
// The FileError that the seam makes of the system's `code` (the same mapping as its
// operations use).
FileError fileErrorOf(int code);

// The value of the environment variable `name`, empty when unset. A set-user-id or
// set-group-id process gets it empty (secure_getenv). UTF-8 on Windows.
std::string environmentValue(const char* name);
// The log that `setting` names: "stderr", or a file path opened for appending, without
// following a link at the name, without blocking, close-on-exec, created readable and
// writable by this user alone (on Windows with an access list for this user alone, and a
// link or junction at the name is never written through). Every component of the path
// follows the rule of sticky world-writable folders (platform/trusted_path.h): another
// user's link on the way or file at the name there is never written. kInvalidFile unless
// the name leads to a regular file (a FIFO, device or folder there is never written). Never
// throws.
FileHandle openLog(const std::string& setting);
// Appends `line` to the log in one write, never blocking: a log that cannot take it at once
// loses it. Never throws.
void writeLog(FileHandle log, const std::string& line);
// Closes a log that openLog opened (never the standard error stream).
void closeLog(FileHandle log);
// Hands `line` to a debugger (OutputDebugStringW); nothing where there is no such channel.
void debugOutput(const std::string& line);
// The current time in UTC as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string utcTime();

}  // namespace Platform
