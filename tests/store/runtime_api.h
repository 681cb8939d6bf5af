// The exported functions of the runtime library, looked up by name in a loaded copy.
#pragma once

#include <memory>
#include <string>

#include "kavix_runtime.h"
#include "shared_library.h"
#include "store/export_table.h"

namespace StoreTest {

// One member per row of the export table, named as the export.
struct RuntimeApi {
#define KAVIX_API_MEMBER(result, name, type, parameters) type name = nullptr;
  KAVIX_RUNTIME_EXPORTS(KAVIX_API_MEMBER)
#undef KAVIX_API_MEMBER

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
