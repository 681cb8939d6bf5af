// The result of the last call, its text, and the diagnostic log (call_result.h).
#include "store/call_result.h"

#include <new>
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "store/diagnostic_log.h"
#include "store/log_text.h"
#include "store/runtime_store.h"

namespace Store {
namespace {

using Platform::FileError;
using Kind = FileOutcome::Kind;

// The most texts one call can make: one per note that outranks the last, one failure, and
// one made when asked after a note that is not logged.
constexpr std::size_t kTextsPerCall = 12;

struct CodeText {
  int code;
  const char* name;
  const char* sentence;  // the cause; the path and the system's text follow it
};

// What a refusal of a text the file cannot carry says before its own words.
constexpr const char* kRefusedPrefix = "Refused, nothing changed: ";

constexpr CodeText kCodeTexts[] = {
    {KAVIX_RESULT_OK, "KAVIX_RESULT_OK", "The call did what it was asked"},
    {KAVIX_RESULT_NOT_STORED, "KAVIX_RESULT_NOT_STORED", "The setting is not stored"},
    {KAVIX_RESULT_SAVED_IN_PLACE, "KAVIX_RESULT_SAVED_IN_PLACE",
     "Saved, but written in place rather than replaced in one step"},
    {KAVIX_RESULT_CREATED, "KAVIX_RESULT_CREATED",
     "No runtime file stood at the path: a fresh one was saved"},
    {KAVIX_RESULT_WAITED, "KAVIX_RESULT_WAITED",
     "The open waited for another process's save of the runtime file"},
    {KAVIX_RESULT_KEPT_BAD, "KAVIX_RESULT_KEPT_BAD",
     "The runtime file could not be read: its bytes were kept aside as .bad and a fresh "
     "document opened"},
    {KAVIX_RESULT_REPAIRED, "KAVIX_RESULT_REPAIRED",
     "The runtime file was repaired from the complete copy that a dead process's save left"},
    {KAVIX_RESULT_IN_MEMORY, "KAVIX_RESULT_IN_MEMORY",
     "A fresh document opened in memory: the file's folder does not exist yet, or no path was "
     "given"},
    {KAVIX_RESULT_LEFTOVER_REMOVED, "KAVIX_RESULT_LEFTOVER_REMOVED",
     "The open removed a temporary file that a dead process's save left"},
    {KAVIX_RESULT_SAVED_NOT_FLUSHED, "KAVIX_RESULT_SAVED_NOT_FLUSHED",
     "Saved, but the file's folder could not be flushed to the device: a power cut may still "
     "bring back the previous content"},
    {KAVIX_RESULT_REPLACED_CHANGES, "KAVIX_RESULT_REPLACED_CHANGES",
     "Saved over what another process had saved since this process last read or saved the "
     "runtime file: that process's changes are gone"},
    {KAVIX_RESULT_MERGED, "KAVIX_RESULT_MERGED",
     "Another process had saved the runtime file: it was read again and its changes kept, and "
     "the texts returned before are no longer valid"},
    {KAVIX_RESULT_RELOADED, "KAVIX_RESULT_RELOADED",
     "The runtime file was read again, and the texts returned before are no longer valid"},
    {KAVIX_RESULT_UNLOCKED, "KAVIX_RESULT_UNLOCKED",
     "A merging store saved without the lock file: it could not be had within the wait, or no "
     "usable lock file stands beside the runtime file"},
    {KAVIX_RESULT_KEPT_DOCUMENT, "KAVIX_RESULT_KEPT_DOCUMENT",
     "No readable runtime file stood at the path to read again: this process's document was "
     "kept"},
    {KAVIX_RESULT_NO_DOCUMENT, "KAVIX_RESULT_NO_DOCUMENT", "No runtime document is open"},
    {KAVIX_RESULT_REFUSED_TEXT, "KAVIX_RESULT_REFUSED_TEXT",
     "Refused, nothing changed: a NULL argument, or a text the runtime file cannot carry"},
    {KAVIX_RESULT_TOO_LARGE, "KAVIX_RESULT_TOO_LARGE",
     "The runtime file or the document would pass the size limit of 256 MiB"},
    {KAVIX_RESULT_OUT_OF_MEMORY, "KAVIX_RESULT_OUT_OF_MEMORY", "Memory ran out"},
    {KAVIX_RESULT_UNREADABLE_KEPT, "KAVIX_RESULT_UNREADABLE_KEPT",
     "The runtime file could not be read and was not kept aside as .bad: the document lives "
     "in memory and the file stays as it is"},
    {KAVIX_RESULT_BAD_ARGUMENT, "KAVIX_RESULT_BAD_ARGUMENT",
     "Refused, nothing changed: an argument outside the values the function takes"},
    {KAVIX_RESULT_NO_SPACE, "KAVIX_RESULT_NO_SPACE",
     "Not saved: the disk is full or the quota is reached"},
    {KAVIX_RESULT_NO_PERMISSION, "KAVIX_RESULT_NO_PERMISSION",
     "Not saved or not read: the file or its folder may not be written or read, or another "
     "program locks the file"},
    {KAVIX_RESULT_NOT_A_FILE, "KAVIX_RESULT_NOT_A_FILE",
     "Not read nor saved: no regular file of this user's may stand at the path (a folder, "
     "device, FIFO, stream, a link that is not followed, or another user's file)"},
    {KAVIX_RESULT_CANNOT_CREATE, "KAVIX_RESULT_CANNOT_CREATE",
     "Not saved: the file or its temporary file could not be made"},
    {KAVIX_RESULT_FILE_SIZE_LIMIT, "KAVIX_RESULT_FILE_SIZE_LIMIT",
     "Not saved: the file would pass the file size limit of the process or the file system"},
    {KAVIX_RESULT_IO_ERROR, "KAVIX_RESULT_IO_ERROR",
     "Not saved or not read: an input/output error"},
    {KAVIX_RESULT_NO_FOLDER, "KAVIX_RESULT_NO_FOLDER",
     "Not saved: the file's folder does not exist"},
    {KAVIX_RESULT_NO_FILE, "KAVIX_RESULT_NO_FILE",
     "Not saved: the open named no file, so the document lives in memory only"},
};

const CodeText* Find(int code) {
  for (const CodeText& entry : kCodeTexts) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// Among notes, the more telling one is the call's result; a failure outranks every note.
int RankOfNote(int code) {
  switch (code) {
    case KAVIX_RESULT_NOT_STORED:
      return 1;
    case KAVIX_RESULT_LEFTOVER_REMOVED:
      return 2;
    case KAVIX_RESULT_CREATED:
      return 3;
    case KAVIX_RESULT_SAVED_IN_PLACE:
      return 4;
    case KAVIX_RESULT_SAVED_NOT_FLUSHED:
      return 5;
    case KAVIX_RESULT_WAITED:
      return 6;
    case KAVIX_RESULT_IN_MEMORY:
      return 7;
    case KAVIX_RESULT_REPAIRED:
      return 8;
    case KAVIX_RESULT_KEPT_BAD:
      return 9;
    case KAVIX_RESULT_KEPT_DOCUMENT:
      return 10;
    case KAVIX_RESULT_UNLOCKED:
      return 11;
    case KAVIX_RESULT_RELOADED:
      return 12;
    case KAVIX_RESULT_MERGED:
      return 13;
    case KAVIX_RESULT_REPLACED_CHANGES:
      return 14;
    default:
      return 0;
  }
}

bool IsFailure(int code) {
  return code >= 100;
}

// Every failure, and the notes a support engineer needs to see, go to the log.
bool IsLogged(int code) {
  switch (code) {
    case KAVIX_RESULT_SAVED_IN_PLACE:
    case KAVIX_RESULT_SAVED_NOT_FLUSHED:
    case KAVIX_RESULT_KEPT_BAD:
    case KAVIX_RESULT_REPAIRED:
    case KAVIX_RESULT_LEFTOVER_REMOVED:
    case KAVIX_RESULT_WAITED:
    case KAVIX_RESULT_REPLACED_CHANGES:
    case KAVIX_RESULT_UNLOCKED:
    case KAVIX_RESULT_KEPT_DOCUMENT:
      return true;
    default:
      return IsFailure(code);
  }
}

// The result of the call, and its text. A text that KavixGetLastResultText handed out
// stays valid until the next call of the eleven, even when a later event of the same call
// (one the host's log function fetched it in) replaces it: it is kept in `handedOut`.
struct LastCall {
  int code = KAVIX_RESULT_OK;
  int systemError = 0;
  std::string refusal;  // which text was refused and why; empty: the code's own cause
  bool textMade = false;
  bool textHandedOut = false;
  std::string text;
  std::vector<std::string> handedOut;
};

// The host's log function.
struct LogHandler {
  KavixLogFn function = nullptr;
  void* context = nullptr;
  bool inside = false;
};

LastCall last;
LogHandler logHandler;

// Makes `text` the call's text; false (nothing changed) where the text in place was handed
// out and there is no room to keep it. Never allocates.
bool KeepText(std::string& text) noexcept {
  if (last.textHandedOut) {
    if (last.handedOut.size() >= last.handedOut.capacity()) return false;
    last.handedOut.push_back(std::move(last.text));
    last.textHandedOut = false;
  }
  last.text.swap(text);
  last.textMade = true;
  return true;
}

// The runtime file's path as the host's texts name it.
const std::string& PathOfFile() {
  const std::string& absolute = OpenRuntimeFilePath();
  return absolute.empty() ? RuntimeFilePath() : absolute;
}

// One line: the cause, the path, and the system's own text where there is one, escaped
// (log_text.h) so that no path or system text can end, forge or hide a line.
std::string TextOf(int code, int systemError, const std::string& path) {
  const CodeText* entry = Find(code);
  std::string text = entry != nullptr ? entry->sentence : "Unknown result";
  if (code == KAVIX_RESULT_REFUSED_TEXT && code == last.code && !last.refusal.empty()) {
    text = kRefusedPrefix + last.refusal;
  }
  if (path.empty()) {
    text += " (no path)";
  } else {
    text += " (";
    AppendEscaped(text, path);
    text += ')';
  }
  const std::string system = Platform::systemErrorText(systemError);
  if (!system.empty()) {
    text += ": ";
    AppendEscaped(text, system);
  }
  return text;
}

// Every channel gets the event: the KAVIX_RUNTIME_LOG log (repeats collapsed), the debugger
// output and the host's function (each event).
void Log(int code, const std::string& text) {
  try {
    const std::string& path = PathOfFile();
    WriteLogLine(code, path, text);
    Platform::debugOutput(EventLine(code, path, text));
  } catch (...) {
    // A log that cannot be written is skipped.
  }
  if (logHandler.function != nullptr && !logHandler.inside) {
    logHandler.inside = true;
    try {
      logHandler.function(code, text.c_str(), logHandler.context);
    } catch (...) {
    }
    logHandler.inside = false;
  }
}

}  // namespace

KavixResult ResultOf(const FileOutcome& outcome) {
  switch (outcome.kind) {
    case Kind::kSaved:
      return KAVIX_RESULT_OK;
    case Kind::kSavedInPlace:
      return KAVIX_RESULT_SAVED_IN_PLACE;
    case Kind::kNotFlushed:
      return KAVIX_RESULT_SAVED_NOT_FLUSHED;
    case Kind::kNoFile:
      return KAVIX_RESULT_NO_FILE;
    case Kind::kKeptAsItIs:
      return KAVIX_RESULT_UNREADABLE_KEPT;
    case Kind::kNotAFile:
      return KAVIX_RESULT_NOT_A_FILE;
    case Kind::kTooLarge:
      return KAVIX_RESULT_TOO_LARGE;
    case Kind::kReadOnly:
      return KAVIX_RESULT_NO_PERMISSION;
    case Kind::kExists:
      return KAVIX_RESULT_CANNOT_CREATE;
    case Kind::kOutOfMemory:
      return KAVIX_RESULT_OUT_OF_MEMORY;
    case Kind::kCannotCreate:
    case Kind::kFailed:
      break;
  }
  switch (outcome.error) {
    case FileError::kNoSpace:
      return KAVIX_RESULT_NO_SPACE;
    case FileError::kNoPermission:
    case FileError::kBusy:
      return KAVIX_RESULT_NO_PERMISSION;
    case FileError::kMissing:
      return KAVIX_RESULT_NO_FOLDER;
    case FileError::kNotRegularFile:
      return KAVIX_RESULT_NOT_A_FILE;
    case FileError::kFileSizeLimit:
      return KAVIX_RESULT_FILE_SIZE_LIMIT;
    case FileError::kIo:
      return KAVIX_RESULT_IO_ERROR;
    case FileError::kExists:
    case FileError::kNameTooLong:
      return KAVIX_RESULT_CANNOT_CREATE;
    case FileError::kNone:
    case FileError::kOther:
      break;
  }
  return outcome.kind == Kind::kCannotCreate ? KAVIX_RESULT_CANNOT_CREATE : KAVIX_RESULT_IO_ERROR;
}

KavixResult ResultOf(ReadFailure failure) {
  switch (failure) {
    case ReadFailure::kNone:
      return KAVIX_RESULT_OK;
    case ReadFailure::kMissing:
      return KAVIX_RESULT_NO_FOLDER;
    case ReadFailure::kNotRegularFile:
    case ReadFailure::kNotTrusted:
      return KAVIX_RESULT_NOT_A_FILE;
    case ReadFailure::kTooLarge:
      return KAVIX_RESULT_TOO_LARGE;
    case ReadFailure::kNoPermission:
    case ReadFailure::kBusy:
      return KAVIX_RESULT_NO_PERMISSION;
    case ReadFailure::kUnparseable:
    case ReadFailure::kOtherRoot:
      return KAVIX_RESULT_UNREADABLE_KEPT;
    case ReadFailure::kOutOfMemory:
      return KAVIX_RESULT_OUT_OF_MEMORY;
    case ReadFailure::kOther:
      break;
  }
  return KAVIX_RESULT_IO_ERROR;
}

void BeginCall() {
  last.code = KAVIX_RESULT_OK;
  last.systemError = 0;
  last.refusal.clear();
  last.textMade = false;
  last.textHandedOut = false;
  last.handedOut.clear();
}

void SetResult(KavixResult code, int systemError) {
  if (code == KAVIX_RESULT_OK) return;
  const bool becomesResult =
      IsFailure(code) ? !IsFailure(last.code)
                      : !IsFailure(last.code) && RankOfNote(code) > RankOfNote(last.code);
  if (becomesResult) {
    last.code = code;
    last.systemError = systemError;
    last.textMade = false;
  }
  if (!IsLogged(code)) return;
  try {
    std::string text = TextOf(code, systemError, PathOfFile());
    // The call's text is in place before the host's function may fetch it.
    if (becomesResult && KeepText(text)) {
      Log(code, last.text);
    } else {
      Log(code, text);
    }
  } catch (...) {
    // Out of memory: the event goes unlogged; the text is made again when asked for.
  }
}

void SetResult(const FileOutcome& outcome) {
  if (outcome.replacedChanges) SetResult(KAVIX_RESULT_REPLACED_CHANGES);
  if (outcome.kind == Kind::kSaved) return;
  SetResult(ResultOf(outcome), outcome.systemError);
}

void SetRefusal(const std::string& refusal) {
  if (!IsFailure(last.code)) {
    try {
      last.refusal = refusal;
    } catch (...) {
      last.refusal.clear();  // out of memory: the generic cause stands
    }
  }
  SetResult(KAVIX_RESULT_REFUSED_TEXT);
}

int LastResult() {
  return last.code;
}

const char* LastResultText() {
  try {
    // Room to keep every text of the call that a later event may replace.
    if (last.handedOut.capacity() < kTextsPerCall) last.handedOut.reserve(kTextsPerCall);
  } catch (...) {
    const CodeText* entry = Find(last.code);
    return entry != nullptr ? entry->sentence : "Memory ran out";
  }
  if (!last.textMade) {
    try {
      std::string text = TextOf(last.code, last.systemError, PathOfFile());
      if (!KeepText(text)) throw std::bad_alloc();
    } catch (...) {
      const CodeText* entry = Find(last.code);
      return entry != nullptr ? entry->sentence : "Memory ran out";
    }
  }
  last.textHandedOut = true;
  return last.text.c_str();
}

void SetLogHandler(KavixLogFn handler, void* context) {
  logHandler.function = handler;
  logHandler.context = handler != nullptr ? context : nullptr;
}

bool InsideLogHandler() {
  return logHandler.inside;
}

std::string OutcomeText(const FileOutcome& outcome, const std::string& path) {
  return TextOf(ResultOf(outcome), outcome.systemError, path);
}

const char* ResultName(int code) {
  const CodeText* entry = Find(code);
  return entry != nullptr ? entry->name : nullptr;
}

}  // namespace Store
