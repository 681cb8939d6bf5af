// Windows load and unload notifications of the DLL. The C runtime has already built the
// library's static objects when DLL_PROCESS_ATTACH arrives and destroys them only after
// DLL_PROCESS_DETACH has returned.
#include <windows.h>

#include "store/runtime_store.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  static_cast<void>(instance);
  static_cast<void>(reserved);
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      Store::ProcessAttach();
      break;
    case DLL_PROCESS_DETACH:
      // Also when the process ends: the document is dropped without being written.
      Store::ProcessDetach();
      break;
    default:
      // Threads starting and ending need nothing.
      break;
  }
  return TRUE;
}
