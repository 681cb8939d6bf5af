// The eleven exported functions: each enters one store operation and lets nothing escape to
// the host, whatever is thrown.
#include "kavix_runtime.h"
#include "store/runtime_store.h"

extern "C" {

void OpenRuntimeFile(const char* path) {
  try {
    Store::OpenRuntimeFile(path);
  } catch (...) {
  }
}

void CloseRuntimeFile(void) {
  try {
    Store::CloseRuntimeFile();
  } catch (...) {
  }
}

void SaveKavixEnable(int enable) {
  try {
    Store::SaveKavixEnable(enable);
  } catch (...) {
  }
}

int LoadKavixEnable(void) {
  try {
    return Store::LoadKavixEnable();
  } catch (...) {
    return 1;
  }
}

void SaveSelectedProfile(const char* profile) {
  try {
    Store::SaveSelectedProfile(profile);
  } catch (...) {
  }
}

const char* LoadSelectedProfile(void) {
  try {
    return Store::LoadSelectedProfile();
  } catch (...) {
    return nullptr;
  }
}

void SaveSystemID(const char* system_id) {
  try {
    Store::SaveSystemID(system_id);
  } catch (...) {
  }
}

void SaveProfileInfo(const char* type, const char* element_name, const char* attribute_name,
                     const char* value) {
  try {
    Store::SaveProfileInfo(type, element_name, attribute_name, value);
  } catch (...) {
  }
}

const char* LoadProfileInfo(const char* type, const char* element_name,
                            const char* attribute_name) {
  try {
    return Store::LoadProfileInfo(type, element_name, attribute_name);
  } catch (...) {
    return nullptr;
  }
}

void SaveSelectedPeripheral(const char* endpoint_id, const char* tuning_file) {
  try {
    Store::SaveSelectedPeripheral(endpoint_id, tuning_file);
  } catch (...) {
  }
}

const char* LoadSelectedPeripheral(const char* endpoint_id) {
  try {
    return Store::LoadSelectedPeripheral(endpoint_id);
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"
