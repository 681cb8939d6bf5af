// The exported functions. Each of the eleven, KavixReloadRuntimeFile and KavixSetSharing
// begin a call's result, enter one store operation and let nothing escape to the host,
// whatever is thrown; inside the host's log function each does nothing and answers as with
// no document open, and so does KavixRuntimeFileChanged (0).
#include <type_traits>

#include "kavix_runtime.h"
#include "store/call_result.h"
#include "store/export_table.h"
#include "store/runtime_store.h"

// The header declares every function of the export table with the table's result and
// parameters, and its pointer type to match: a row and the header cannot drift apart.
#define KAVIX_CHECK_DECLARATION(result, name, type, parameters)                  \
  static_assert(std::is_same_v<decltype(&::name), result(*) parameters>, #name); \
  static_assert(std::is_same_v<type, result(*) parameters>, #type);
KAVIX_RUNTIME_EXPORTS(KAVIX_CHECK_DECLARATION)
#undef KAVIX_CHECK_DECLARATION

namespace {

// Begins a call of the eleven; false inside the host's log function, where calls do nothing.
bool Enter() {
  if (Store::InsideLogHandler()) return false;
  Store::BeginCall();
  return true;
}

void Failed() {
  Store::SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
}

}  // namespace

extern "C" {

void OpenRuntimeFile(const char* path) {
  if (!Enter()) return;
  try {
    Store::OpenRuntimeFile(path);
  } catch (...) {
    Failed();
  }
}

void CloseRuntimeFile(void) {
  if (!Enter()) return;
  try {
    Store::CloseRuntimeFile();
  } catch (...) {
    Failed();
  }
}

void SaveKavixEnable(int enable) {
  if (!Enter()) return;
  try {
    Store::SaveKavixEnable(enable);
  } catch (...) {
    Failed();
  }
}

int LoadKavixEnable(void) {
  if (!Enter()) return 1;
  try {
    return Store::LoadKavixEnable();
  } catch (...) {
    Failed();
    return 1;
  }
}

void SaveSelectedProfile(const char* profile) {
  if (!Enter()) return;
  try {
    Store::SaveSelectedProfile(profile);
  } catch (...) {
    Failed();
  }
}

const char* LoadSelectedProfile(void) {
  if (!Enter()) return nullptr;
  try {
    return Store::LoadSelectedProfile();
  } catch (...) {
    Failed();
    return nullptr;
  }
}

void SaveSystemID(const char* system_id) {
  if (!Enter()) return;
  try {
    Store::SaveSystemID(system_id);
  } catch (...) {
    Failed();
  }
}

void SaveProfileInfo(const char* type, const char* element_name, const char* attribute_name,
                     const char* value) {
  if (!Enter()) return;
  try {
    Store::SaveProfileInfo(type, element_name, attribute_name, value);
  } catch (...) {
    Failed();
  }
}

const char* LoadProfileInfo(const char* type, const char* element_name,
                            const char* attribute_name) {
  if (!Enter()) return nullptr;
  try {
    return Store::LoadProfileInfo(type, element_name, attribute_name);
  } catch (...) {
    Failed();
    return nullptr;
  }
}

void SaveSelectedPeripheral(const char* endpoint_id, const char* tuning_file) {
  if (!Enter()) return;
  try {
    Store::SaveSelectedPeripheral(endpoint_id, tuning_file);
  } catch (...) {
    Failed();
  }
}

const char* LoadSelectedPeripheral(const char* endpoint_id) {
  if (!Enter()) return nullptr;
  try {
    return Store::LoadSelectedPeripheral(endpoint_id);
  } catch (...) {
    Failed();
    return nullptr;
  }
}

int KavixGetLastResult(void) {
  return Store::LastResult();
}

const char* KavixGetLastResultText(void) {
  return Store::LastResultText();
}

const char* KavixGetVersion(void) {
  return KAVIX_RUNTIME_VERSION_STRING;
}

int KavixRuntimeFileChanged(void) {
  // A question, as KavixGetLastResult is: the last result stays as it is.
  if (Store::InsideLogHandler()) return 0;
  try {
    return Store::RuntimeFileChanged() ? 1 : 0;
  } catch (...) {
    return 1;  // nothing could be told: the host rereads, which is never wrong
  }
}

void KavixReloadRuntimeFile(void) {
  if (!Enter()) return;
  try {
    Store::ReloadRuntimeFile();
  } catch (...) {
    Failed();
  }
}

void KavixSetSharing(int mode) {
  if (!Enter()) return;
  Store::SetSharing(mode);
}

void KavixSetLogHandler(KavixLogFn handler, void* context) {
  if (Store::InsideLogHandler()) return;
  Store::SetLogHandler(handler, context);
}

}  // extern "C"
