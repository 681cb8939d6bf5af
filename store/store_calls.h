// Every store as a call: what it was asked (its operation and a copy of its arguments), run
// through one place that merging, the list of unsaved stores and a reread all go through.
//
// A store runs as RunStore(call): it applies the call to the document with the store's own
// Apply function, which checks the arguments, changes the document and saves it
// (SaveDocument). In the merge mode of KavixSetSharing the save first takes the lock and,
// where another process has saved the file since this one last read or saved it, reads the
// file again (Reread) and applies the running call to what it read; a refused store thus
// never reads the file again. A save that lands empties the list of unsaved stores; a save
// that fails adds the call to it. A reread (a merging save's, or KavixReloadRuntimeFile's)
// applies every unsaved store again, in order, to the document it read, through the same
// Apply functions with saving held back, so that no change that never reached the file is
// dropped.
//
// The list is short: a store that replaces the same setting as an earlier unsaved one (the
// flag, the profile, the system identifier, one info element of one profile type, one
// endpoint) takes that one's place at the end, which applies to any document exactly as the
// two in order would. The list belongs to the open document: a new open, a close and a
// document lent by the tool begin it empty.
//
// Thread contract: as the store's (one thread at a time).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

namespace Store {

struct StoreCall {
  enum class Kind {
    kEnable,          // SaveKavixEnable(flag)
    kEnabledDefault,  // LoadKavixEnable's store of "1" where no flag is stored
    kProfile,         // SaveSelectedProfile(texts[0])
    kSystemId,        // SaveSystemID(texts[0])
    kProfileInfo,     // SaveProfileInfo(texts[0..3])
    kPeripheral,      // SaveSelectedPeripheral(texts[0], texts[1])
  };
  static constexpr int kMaxTexts = 4;

  Kind kind = Kind::kEnable;
  int flag = 0;
  // Copies of the text arguments, taken before anything changes (a text may live in the
  // document that a reread drops); `given` false for a NULL argument.
  std::string texts[kMaxTexts];
  bool given[kMaxTexts] = {};

  static StoreCall EnabledDefault();
  // A call of `kind` with `count` text arguments. Throws std::bad_alloc.
  static StoreCall OfTexts(Kind kind, std::initializer_list<const char*> texts);
  // The text argument `index` as the store functions take it (null where none was given).
  const char* text(int index) const { return given[index] ? texts[index].c_str() : nullptr; }
  // Whether this call replaces what `earlier` stored, whatever the document holds.
  bool replaces(const StoreCall& earlier) const;
};

// Runs `call` as described above; sets the call's result. Throws std::bad_alloc only where
// the Apply functions do.
void RunStore(const StoreCall& call);
// The sharing mode that KavixSetSharing chose last (KAVIX_SHARING_LAST_WRITER at first).
int Sharing();

// Whether a save is held back because unsaved stores are being applied again.
bool ReplayingStores();
// The store running now (null outside RunStore); SaveDocument adds it to the list when its
// save fails.
const StoreCall* CurrentStore();
// The list of unsaved stores: SaveDocument empties it on a save that lands and adds the
// current store on one that fails.
void KeepUnsaved(const StoreCall& call);
void ForgetUnsaved();
std::size_t UnsavedCount();
// Reads the open file again and makes it the document with every unsaved store, then the
// running one, applied again; `note` is the call's result where it read a runtime file
// (KAVIX_RESULT_MERGED or _RELOADED), KAVIX_RESULT_KEPT_DOCUMENT where it found none to read.
void Reread(int note);

// The Apply functions: each checks its arguments, changes the document and saves it, setting
// the call's result; include/kavix_runtime.h states what each store does.
void ApplyKavixEnable(int enable);
void ApplyEnabledDefault();
void ApplySelectedProfile(const char* profile);
void ApplySystemID(const char* systemId);
void ApplyProfileInfo(const char* type, const char* elementName, const char* attributeName,
                      const char* value);
void ApplySelectedPeripheral(const char* endpointId, const char* tuningFile);

}  // namespace Store
