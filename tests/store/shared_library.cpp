/*
 * Wraps one reference to a loaded library behind a single handle, with one implementation for
 * Windows and one for the other platforms. A null handle means nothing is open, and symbol and
 * close both test for it first. Addresses from symbol are good only while the library stays
 * mapped.
 */
#include "shared_library.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace StoreTest {

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& path) {
  return std::filesystem::u8path(path).wstring();
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& path) : handle_(LoadLibraryW(Wide(path).c_str())) {}

void* SharedLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

bool SharedLibrary::close() {
  if (handle_ == nullptr) return true;
  const bool freed = FreeLibrary(static_cast<HMODULE>(handle_)) != 0;
  // Cleared even when the system reports failure, so a second close returns true and the
  // destructor makes no second release.
  handle_ = nullptr;
  return freed;
}

bool SharedLibrary::isLoaded(const std::string& path) {
  return GetModuleHandleW(Wide(path).c_str()) != nullptr;
}

std::string SharedLibrary::runtimeLibraryPath() {
  // The DLL is built into the folder of the test programs.
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::filesystem::path folder =
      std::filesystem::path(std::wstring(self, length)).parent_path();
  return (folder / KAVIX_RUNTIME_LIBRARY_NAME).u8string();
}

#else

SharedLibrary::SharedLibrary(const std::string& path)
    : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

void* SharedLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name);
}

bool SharedLibrary::close() {
  if (handle_ == nullptr) return true;
  const bool closed = dlclose(handle_) == 0;
  handle_ = nullptr;
  return closed;
}

bool SharedLibrary::isLoaded(const std::string& path) {
  // RTLD_NOLOAD maps nothing new, but a handle it returns counts as a reference; without the
  // dlclose below, this question would itself keep the library loaded.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

std::string SharedLibrary::runtimeLibraryPath() {
  return KAVIX_RUNTIME_LIBRARY_PATH;
}

#endif

SharedLibrary::~SharedLibrary() {
  close();
}

}  // namespace StoreTest
