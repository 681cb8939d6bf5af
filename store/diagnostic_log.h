// The diagnostic log that KAVIX_RUNTIME_LOG names: the file or standard error stream, read
// once at the first event, each event one line ("<UTC time> <process id> <path> <code name>
// <text>"), with its cap and one rotation, repeats collapsed and lost lines counted. What an
// event is, and the handler and debugger channels, are call_result.cpp's.
//
// Lines written besides the events' own:
//   "<time> <pid> <path> <code name> repeated <N> times"  N more events of that code and
//     path came within a minute of its line and were not written one by one; written before
//     the next line of another code or path, before the first line after the minute, and
//     at CloseRuntimeFile and unloading.
//   "<time> <pid> - KAVIX_LOG_DROPPED dropped <N> lines"  in the same write as the next line
//     that gets through, for the N lines before it that could not be written whole at once.
//
// Cost: nothing until the first event; without the variable an event costs one test.
// Thread contract: as the store's (one thread at a time). Never throws.
#pragma once

#include <cstdint>
#include <string>

namespace Store {

// The cap of the log file when KAVIX_RUNTIME_LOG_MAX_BYTES does not set one: large enough
// for weeks of a failing host's lines, small enough for any disk.
constexpr std::uint64_t kDefaultLogMaxBytes = 16u * 1024 * 1024;

// The line of one event of `code` for the runtime file `path` (escaped here) with its
// `text` (already escaped), line feed included. Throws std::bad_alloc.
std::string EventLine(int code, const std::string& path, const std::string& text);
// Writes the line of one event of `code` for the runtime file `path` (escaped) with its
// `text` (already escaped), or counts it as a repeat.
void WriteLogLine(int code, const std::string& path, const std::string& text);
// Writes the "repeated" line of a pending count, at the close.
void EndLogRepeats();

}  // namespace Store
