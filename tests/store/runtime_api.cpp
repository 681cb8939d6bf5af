#include "runtime_api.h"

namespace StoreTest {
namespace {

template <typename Function>
bool Bind(const SharedLibrary& library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(library.symbol(name));
  return function != nullptr;
}

}  // namespace

bool RuntimeApi::bind(const SharedLibrary& library) {
  bool all = true;
  all = Bind(library, "OpenRuntimeFile", OpenRuntimeFile) && all;
  all = Bind(library, "CloseRuntimeFile", CloseRuntimeFile) && all;
  all = Bind(library, "SaveKavixEnable", SaveKavixEnable) && all;
  all = Bind(library, "LoadKavixEnable", LoadKavixEnable) && all;
  all = Bind(library, "SaveSelectedProfile", SaveSelectedProfile) && all;
  all = Bind(library, "LoadSelectedProfile", LoadSelectedProfile) && all;
  all = Bind(library, "SaveSystemID", SaveSystemID) && all;
  all = Bind(library, "SaveProfileInfo", SaveProfileInfo) && all;
  all = Bind(library, "LoadProfileInfo", LoadProfileInfo) && all;
  all = Bind(library, "SaveSelectedPeripheral", SaveSelectedPeripheral) && all;
  all = Bind(library, "LoadSelectedPeripheral", LoadSelectedPeripheral) && all;
  all = Bind(library, "KavixGetLastResult", KavixGetLastResult) && all;
  all = Bind(library, "KavixGetLastResultText", KavixGetLastResultText) && all;
  all = Bind(library, "KavixGetVersion", KavixGetVersion) && all;
  all = Bind(library, "KavixSetLogHandler", KavixSetLogHandler) && all;
  return all;
}

LoadedRuntime::LoadedRuntime() : library_(SharedLibrary::runtimeLibraryPath()) {
  ok_ = library_.isOpen() && api_.bind(library_);
}

bool LoadedRuntime::unload() {
  api_ = RuntimeApi();
  ok_ = false;
  return library_.close();
}

}  // namespace StoreTest
