// The exported functions of the runtime library, looked up by name in a loaded copy.
#pragma once

#include <memory>
#include <string>

#include "kavix_runtime.h"
#include "shared_library.h"

namespace StoreTest {

struct RuntimeApi {
  decltype(&::OpenRuntimeFile) OpenRuntimeFile = nullptr;
  decltype(&::CloseRuntimeFile) CloseRuntimeFile = nullptr;
  decltype(&::SaveKavixEnable) SaveKavixEnable = nullptr;
  decltype(&::LoadKavixEnable) LoadKavixEnable = nullptr;
  decltype(&::SaveSelectedProfile) SaveSelectedProfile = nullptr;
  decltype(&::LoadSelectedProfile) LoadSelectedProfile = nullptr;
  decltype(&::SaveSystemID) SaveSystemID = nullptr;
  decltype(&::SaveProfileInfo) SaveProfileInfo = nullptr;
  decltype(&::LoadProfileInfo) LoadProfileInfo = nullptr;
  decltype(&::SaveSelectedPeripheral) SaveSelectedPeripheral = nullptr;
  decltype(&::LoadSelectedPeripheral) LoadSelectedPeripheral = nullptr;
  decltype(&::KavixGetLastResult) KavixGetLastResult = nullptr;
  decltype(&::KavixGetLastResultText) KavixGetLastResultText = nullptr;
  decltype(&::KavixGetVersion) KavixGetVersion = nullptr;
  decltype(&::KavixSetLogHandler) KavixSetLogHandler = nullptr;

  // Looks every function up in `library`; false when any is missing.
  bool bind(const SharedLibrary& library);
};

// A host's copy of the runtime library: loaded, with its functions bound.
class LoadedRuntime {
 public:
  LoadedRuntime();
  // Whether the library loaded and exports all its functions.
  bool ok() const { return ok_; }
  const RuntimeApi& api() const { return api_; }
  // Unloads the library; returns whether the system reported success.
  bool unload();

 private:
  SharedLibrary library_;
  RuntimeApi api_;
  bool ok_ = false;
};

}  // namespace StoreTest
