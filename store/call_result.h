// The result of the call in progress and of the last one, as the host reads it
// (KavixGetLastResult, KavixGetLastResultText), and the diagnostic log of the events among
// them. Every exported call of the eleven begins with BeginCall; the store and its protocol
// say what happened with SetResult, which keeps the most telling result of the call and logs
// each event. A FileOutcome of the protocol or a ReadFailure becomes a code in one place:
// ResultOf.
//
// Cost: BeginCall and a successful SetResult only store a few words; a text is made when a
// host asks for it or an event is logged.
//
// Thread contract: as the store's (one thread at a time). Never throws.
#pragma once

#include <string>

#include "kavix_runtime.h"
#include "store/protocol/runtime_file_protocol.h"

namespace Store {

// The result code of a protocol outcome (kSaved: KAVIX_RESULT_OK) and of a read failure.
KavixResult ResultOf(const FileOutcome& outcome);
KavixResult ResultOf(ReadFailure failure);

// A call of the eleven begins: its result is KAVIX_RESULT_OK until something says otherwise.
void BeginCall();
// The call met `code`: a failure replaces any note and stays the call's result (the first
// failure is the cause), a note replaces a less telling one. `systemError` (errno or
// GetLastError, 0 for none) adds the system's text. A failure, and the notes of a save in
// place, a file kept aside, a repair, a leftover removed and a wait, are logged at once.
void SetResult(KavixResult code, int systemError = 0);
// The same for a protocol outcome, with its system error.
void SetResult(const FileOutcome& outcome);
// KAVIX_RESULT_REFUSED_TEXT for a text the runtime file cannot carry: `refusal` (as
// Format::RefusalText words it) says which argument and why, in place of the generic cause.
void SetRefusal(const std::string& refusal);

// What KavixGetLastResult and KavixGetLastResultText answer.
int LastResult();
const char* LastResultText();

// The host's log function (null: none); the KAVIX_RUNTIME_LOG log is written whatever it is.
void SetLogHandler(KavixLogFn handler, void* context);
// Whether the host's log function is running: calls into the library then do nothing.
bool InsideLogHandler();

// The text that KavixGetLastResultText would give for `outcome` of a save of `path`: the
// cause, the path, and the system's text. Throws std::bad_alloc when memory runs out.
std::string OutcomeText(const FileOutcome& outcome, const std::string& path);

// The enumerator's name of a code ("KAVIX_RESULT_NO_SPACE"), or null for an unknown one.
const char* ResultName(int code);

}  // namespace Store
