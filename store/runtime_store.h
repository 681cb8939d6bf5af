// The runtime settings store: one process-wide runtime document, held in memory from
// OpenRuntimeFile to CloseRuntimeFile, and the runtime file it is saved to. Every store
// changes the document and then saves the whole of it; every load only searches it.
//
// Thread contract: nothing here takes a lock. The host calls the store from one thread at a
// time; a text returned by a load may be destroyed by a store from any thread.
//
// Running out of memory, per operation (the one statement of it; the exported functions in
// store/exports.cpp catch every exception on top of it):
// - OpenRuntimeFile: out of memory copying the path leaves no document open; later, the file
//   stays as it is and a fresh document opens in memory (none, if even that fails).
// - SaveKavixEnable, SaveSelectedProfile, SaveSystemID: a failure part way through the
//   change is caught, what was done stays, and the document is saved all the same.
// - SaveProfileInfo, SaveSelectedPeripheral: a failure returns without writing; what was
//   done stays in memory for the next save.
// - LoadKavixEnable answers 1 as for an absent flag; the other loads answer null.
// - A save (the protocol, store/protocol/runtime_file_protocol.h) writes nothing further and keeps
//   the file whole.
// A store may let std::bad_alloc out while it copies its arguments; the lifecycle never
// throws.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "store/format/flag_value.h"
#include "store/format/names.h"
#include "store/protocol/runtime_file_protocol.h"
#include "xml/xml_element.h"

namespace Store {

// The root's name and the declaration line: store/format/names.h.
using Format::kDeclaration;
using Format::kRootName;

// ---- Process-wide state (runtime_store.cpp) ----

// The root of the runtime document, owned by the store; null while no document is open.
Orlo::XmlElement* RuntimeRoot();
// The path last passed to OpenRuntimeFile (UTF-8 bytes); empty before the first one.
const std::string& RuntimeFilePath();
// Makes `root` (owned from now on, may be null) the runtime document. Any open document is
// destroyed first, without being written.
void SetRuntimeDocument(Orlo::XmlElement* root);
// Makes `path` the runtime file path. Throws std::bad_alloc when memory runs out.
void SetRuntimeFilePath(const std::string& path);
// Destroys the open document, if any, without writing it; the path stays.
void DropRuntimeDocument();
// The size of the runtime file last read or saved (0 for a fresh document).
std::uint64_t RuntimeFileSize();
void SetRuntimeFileSize(std::uint64_t size);

// The library was loaded: no document is open and the path is empty.
void ProcessAttach() noexcept;
// The library is being unloaded or the process ends: an open document is destroyed without
// being written, then the path is released.
void ProcessDetach() noexcept;

// ---- Saving (runtime_file_writing.cpp) ----

// The exact bytes of a runtime file holding the tree under `root`: the declaration line and
// the root written from depth 0, every line feed stored as carriage return and line feed.
// The text is written into room for `expectedBytes` taken at once. Throws std::bad_alloc
// when memory runs out.
std::string RenderRuntimeFile(const Orlo::XmlElement& root, std::size_t expectedBytes = 0);
// Saves the whole runtime document over the runtime file by the protocol of
// store/protocol/runtime_file_protocol.h, and sets the call's result from the protocol's outcome
// (store/call_result.h). Does nothing while no document is open. A file that cannot be
// written keeps its content. Throws std::bad_alloc when memory runs out while rendering.
void SaveDocument();
// Whether a store that adds `addedTexts` could render a document past kMaxRuntimeFileBytes,
// counted as RenderRuntimeFile writes them (each line feed as two bytes); such a store is
// refused.
bool WouldPassSizeLimit(std::initializer_list<const std::string*> addedTexts);

// ---- Document lifecycle (document_lifecycle.cpp) ----

// Drops any open document and opens the runtime file at `path` (null: no change at all) by
// OpenRuntimeFileOnDisk: the document read, or a fresh one (saved by the open where the
// protocol says so). Never throws.
void OpenRuntimeFile(const char* path);
// Drops the open document without writing it; the path stays. Never throws.
void CloseRuntimeFile();

// ---- Reading ----

// ReadRuntimeFile and ReadResult: store/protocol/runtime_file_protocol.h.

// ---- Scalar settings (scalar_settings.cpp) ----

// The effect flag's text as a number: store/format/flag_value.h.
using Format::ParseFlagValue;

// The stores and loads behind the exported functions of the same names; include/kavix_runtime.h
// states their contracts. Each store is a StoreCall (store/store_calls.h), run by RunStore
// (store_calls.cpp) through the Apply function of its setting's file; each copies its texts
// before it changes the document, and
// refuses (changing and writing nothing) a text that would not read back as it was given.
// Each sets the call's result (store/call_result.h) for what it met: no document, a refused
// text, the size limit, memory, a setting not stored, or the save's outcome.
void SaveKavixEnable(int enable);
int LoadKavixEnable();
void SaveSelectedProfile(const char* profile);
const char* LoadSelectedProfile();
void SaveSystemID(const char* systemId);

// ---- Profile information (profile_info.cpp) ----

void SaveProfileInfo(const char* type, const char* elementName, const char* attributeName,
                     const char* value);
const char* LoadProfileInfo(const char* type, const char* elementName, const char* attributeName);

// ---- Peripheral tuning selection (peripheral_selection.cpp) ----

void SaveSelectedPeripheral(const char* endpointId, const char* tuningFile);
const char* LoadSelectedPeripheral(const char* endpointId);

// ---- Sharing the file with other processes (store_calls.cpp) ----

// The functions behind KavixSetSharing, KavixRuntimeFileChanged and KavixReloadRuntimeFile;
// the stores above run through store/store_calls.h, which says how a store merges.
void SetSharing(int mode);
bool RuntimeFileChanged();
void ReloadRuntimeFile();

}  // namespace Store
