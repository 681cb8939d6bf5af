// What the store needs of the system to say why a call failed and to write its diagnostic
// log: the system's error code and text, and a log file opened so that writing it can never
// block, fail or harm a call. Primitives only; what is logged is decided in
// store/call_result.cpp.
#pragma once

#include <cstdint>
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
// The handle that openLog gives for "stderr": the standard error stream as it is at each
// write (never closed by closeLog).
constexpr FileHandle kStandardErrorLog = -2;
// The log that `setting` names: "stderr", or a file path opened for appending, without
// following a link at the name, without blocking, close-on-exec, created readable and
// writable by this user alone. kInvalidFile unless the name leads to a regular file (a FIFO,
// device or folder there is never written). Never throws.
FileHandle openLog(const std::string& setting);

// How a write of log lines fared.
enum class LogWrite {
  kWritten,  // every byte went, in one write
  kDropped,  // nothing went
  kCut,      // only the first bytes went (a full disk, the file size limit or a full pipe
             // met while another writer wrote): the last line has no line feed
};
// Appends `lines` to the log in one write that never blocks and never raises a signal in
// the host: nothing is written where the bytes would pass the file size limit
// (RLIMIT_FSIZE), or where a pipe or terminal cannot take them whole at once. SIGPIPE,
// SIGXFSZ and SIGTTOU are blocked in the calling thread during the write, and a SIGPIPE or
// SIGXFSZ that the write raised is taken back; no disposition and no descriptor's mode is
// changed. On Windows the standard error stream gets lines only when it is a disk file.
// Never throws.
LogWrite writeLog(FileHandle log, const std::string& lines);
// The size of the log file `log` (0 for the standard error stream, or where unknown).
std::uint64_t logSize(FileHandle log);
// Whether `path` still names the file `log` is open on (a link at the name is not
// followed).
bool logIsAt(FileHandle log, const std::string& path);
// Renames the log file at `path` to "<path>.1", replacing an older one, but only while
// `path` still names the file `log` is open on; on POSIX under a lock on that file that
// does not wait, so that of several writers meeting the cap at once only one renames.
// False when not renamed. Never throws.
bool rotateLog(FileHandle log, const std::string& path);
// Closes a log that openLog opened (never the standard error stream).
void closeLog(FileHandle log);
// Hands `line` to a debugger (OutputDebugStringW); nothing where there is no such channel.
void debugOutput(const std::string& line);
// The current time in UTC as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string utcTime();

}  // namespace Platform
