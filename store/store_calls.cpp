// Every store as a call, the list of unsaved stores, and the reread that applies them again
// (store_calls.h).
#include "store/store_calls.h"

#include <memory>
#include <utility>
#include <vector>

#include "kavix_runtime.h"
#include "store/call_result.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"

namespace Store {
namespace {

using Kind = StoreCall::Kind;

// `current` is borrowed: it points at a call owned by whoever invoked RunStore. `unsaved` holds
// copies, which outlive their callers.
struct CallState {
  int sharing = KAVIX_SHARING_LAST_WRITER;
  const StoreCall* current = nullptr;
  bool replaying = false;
  std::vector<StoreCall> unsaved;
};

CallState calls;

// Makes `call` the running store for its lifetime.
class Running {
 public:
  // The pointer found here is put back by the destructor, also when Apply throws, so `current`
  // never outlasts the call it points at.
  explicit Running(const StoreCall& call) : outer_(std::exchange(calls.current, &call)) {}
  ~Running() { calls.current = outer_; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  const StoreCall* outer_;
};

// Leaves `calls.current` alone, so Reread can replay old calls through it while the running store
// stays the current one.
void Apply(const StoreCall& call) {
  switch (call.kind) {
    case Kind::kEnable:
      return ApplyKavixEnable(call.flag);
    case Kind::kEnabledDefault:
      return ApplyEnabledDefault();
    case Kind::kProfile:
      return ApplySelectedProfile(call.text(0));
    case Kind::kSystemId:
      return ApplySystemID(call.text(0));
    case Kind::kProfileInfo:
      return ApplyProfileInfo(call.text(0), call.text(1), call.text(2), call.text(3));
    case Kind::kPeripheral:
      return ApplySelectedPeripheral(call.text(0), call.text(1));
  }
}

bool SetsFlag(Kind kind) {
  return kind == Kind::kEnable || kind == Kind::kEnabledDefault;
}

}  // namespace

StoreCall StoreCall::EnabledDefault() {
  StoreCall call;
  call.kind = Kind::kEnabledDefault;
  return call;
}

// NULL and "" stay distinct: {nullptr, ""} gives `given` false, true, although both copies are
// empty strings.
StoreCall StoreCall::OfTexts(Kind kind, std::initializer_list<const char*> texts) {
  StoreCall call;
  call.kind = kind;
  int index = 0;
  for (const char* text : texts) {
    if (index == kMaxTexts) break;
    call.given[index] = text != nullptr;
    if (text != nullptr) call.texts[index] = text;
    ++index;
  }
  return call;
}

bool StoreCall::replaces(const StoreCall& earlier) const {
  // A default stores only where no flag is stored: it replaces nothing, and any flag store
  // replaces it.
  if (SetsFlag(kind) || SetsFlag(earlier.kind)) {
    // An enable replaces an earlier enable or default; a default replaces nothing, and a flag call
    // never replaces, say, a profile call.
    return kind == Kind::kEnable && SetsFlag(earlier.kind);
  }
  if (kind != earlier.kind) return false;
  // Compared apart from the texts, since a NULL argument and an empty one have equal copies.
  for (int index = 0; index < kMaxTexts; ++index) {
    if (given[index] != earlier.given[index]) return false;
  }
  switch (kind) {
    case Kind::kProfileInfo:
      // The info element of a name in a profile type is replaced whole.
      return texts[0] == earlier.texts[0] && texts[1] == earlier.texts[1];
    case Kind::kPeripheral:
      // The tuning file is not compared: ("a", "x") followed by ("a", "y") leaves only the second.
      return texts[0] == earlier.texts[0];
    default:
      return true;
  }
}

void SetSharing(int mode) {
  if (mode != KAVIX_SHARING_LAST_WRITER && mode != KAVIX_SHARING_MERGE) {
    return SetResult(KAVIX_RESULT_BAD_ARGUMENT);
  }
  calls.sharing = mode;
}

int Sharing() {
  return calls.sharing;
}

void RunStore(const StoreCall& call) {
  // Must be in place before Apply: the save inside it asks CurrentStore() whether it may reread,
  // and which call to keep if it fails.
  const Running running(call);
  Apply(call);
}

bool ReplayingStores() {
  return calls.replaying;
}

const StoreCall* CurrentStore() {
  return calls.current;
}

void KeepUnsaved(const StoreCall& call) {
  std::vector<StoreCall>& list = calls.unsaved;
  if (call.kind == Kind::kEnabledDefault) {
    for (const StoreCall& earlier : list) {
      if (SetsFlag(earlier.kind)) return;  // a flag is stored before this default applies
    }
  }
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (call.replaces(*it)) {
      // The replacement goes to the end rather than into the old slot: profile A, system S, then
      // profile B leaves system S, profile B.
      list.erase(it);
      break;  // the list never holds two calls of one setting
    }
  }
  list.push_back(call);
}

void ForgetUnsaved() {
  calls.unsaved.clear();
}

std::size_t UnsavedCount() {
  return calls.unsaved.size();
}

void Reread(int note) {
  ReadResult read = RereadOpenFile();
  // Both early returns come before anything is moved, so the open document and its unsaved list
  // stay as they were.
  if (read.outcome == ReadResult::Outcome::kFailed) return SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
  if (read.outcome != ReadResult::Outcome::kAccepted) {
    return SetResult(KAVIX_RESULT_KEPT_DOCUMENT);
  }
  // The list survives the new document: its stores are applied to it, and are still unsaved.
  std::vector<StoreCall> unsaved = std::move(calls.unsaved);
  // Takes ownership of the root and clears `calls.unsaved` through ForgetUnsaved, which is why the
  // list was moved out first.
  SetRuntimeDocument(read.root);
  SetRuntimeFileSize(read.size);
  // While this is set SaveDocument returns at once, so the replayed stores neither write the file,
  // start another reread nor add themselves to the list.
  calls.replaying = true;
  try {
    for (const StoreCall& call : unsaved) Apply(call);
    // The running call goes last because it is the newest; its first application went into the
    // document just dropped. It is null when the reread comes from ReloadRuntimeFile.
    if (calls.current != nullptr) Apply(*calls.current);
  } catch (...) {
    SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
  }
  calls.replaying = false;
  // Replaying wrote nothing to the file, so these calls remain listed until a save lands.
  calls.unsaved = std::move(unsaved);
  SetResult(static_cast<KavixResult>(note));
}

void SaveKavixEnable(int enable) {
  StoreCall call;
  call.kind = Kind::kEnable;
  call.flag = enable;
  RunStore(call);
}

void SaveSelectedProfile(const char* profile) {
  // The temporary call lives until RunStore returns, which keeps the `current` pointer valid
  // throughout.
  RunStore(StoreCall::OfTexts(Kind::kProfile, {profile}));
}

void SaveSystemID(const char* systemId) {
  RunStore(StoreCall::OfTexts(Kind::kSystemId, {systemId}));
}

void SaveProfileInfo(const char* type, const char* elementName, const char* attributeName,
                     const char* value) {
  // The order matters: replaces() compares positions 0 and 1, the type and element name, to
  // recognise the same setting.
  RunStore(StoreCall::OfTexts(Kind::kProfileInfo, {type, elementName, attributeName, value}));
}

void SaveSelectedPeripheral(const char* endpointId, const char* tuningFile) {
  RunStore(StoreCall::OfTexts(Kind::kPeripheral, {endpointId, tuningFile}));
}

bool RuntimeFileChanged() {
  return RuntimeRoot() != nullptr && OpenFileChanged();
}

void ReloadRuntimeFile() {
  if (RuntimeRoot() == nullptr) return SetResult(KAVIX_RESULT_NO_DOCUMENT);
  // Changes memory only: the unsaved stores are applied to the document read, and the file waits
  // for the next save. An unchanged file leaves the document as it is.
  if (OpenFileChanged()) Reread(KAVIX_RESULT_RELOADED);
}

}  // namespace Store
