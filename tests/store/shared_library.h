// Loading and unloading a shared library the way a host does: dlopen and dlsym on POSIX,
// LoadLibraryW, GetProcAddress and FreeLibrary on Windows. The only platform-specific code
// of the host tests.
#pragma once

#include <string>

namespace StoreTest {

class SharedLibrary {
 public:
  // Loads the library at `path` (UTF-8); isOpen() tells whether that worked.
  explicit SharedLibrary(const std::string& path);
  // Unloads it, if still loaded.
  ~SharedLibrary();

  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool isOpen() const { return handle_ != nullptr; }
  // The address of the exported symbol `name`, or null.
  void* symbol(const char* name) const;
  // Drops this handle; returns whether the system reported success.
  bool close();

  // Whether the library at `path` is mapped in this process now.
  static bool isLoaded(const std::string& path);
  // Where the runtime library built beside the tests lives.
  static std::string runtimeLibraryPath();

 private:
  void* handle_ = nullptr;
};

}  // namespace StoreTest
