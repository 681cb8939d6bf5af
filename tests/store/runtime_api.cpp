/*
 * Fills a table of function pointers by looking up each row of the export macro in an opened
 * library.
 */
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
// The lookup stands left of &&, so one missing name does not keep the later ones from being bound.
#define KAVIX_BIND(result, name, type, parameters) all = Bind(library, #name, name) && all;
  KAVIX_RUNTIME_EXPORTS(KAVIX_BIND)
#undef KAVIX_BIND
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
