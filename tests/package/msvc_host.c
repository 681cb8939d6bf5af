/* A host built for the MSVC ABI (clang --target=x86_64-pc-windows-msvc, linked by lld-link)
   against the installed MSVC import library kavix_runtime.lib, with no C runtime: it shows
   that the .lib resolves every call it makes to the DLL. Exits 0 when the profile it stores
   loads back, the store's result is KAVIX_RESULT_OK and the version is the header's. */
#include "kavix_runtime.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

static int Same(const char* a, const char* b) {
  if (a == 0) return 0;
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

void __stdcall HostMain(void) {
  int ok;
  OpenRuntimeFile("msvc_host_runtime.xml");
  SaveKavixEnable(0);
  SaveSelectedProfile("MSVC");
  SaveSystemID("SYS");
  SaveProfileInfo("Movie", "eq", "gain", "3");
  SaveSelectedPeripheral("{A}", "a.bin");
  ok = KavixGetLastResult() == KAVIX_RESULT_OK && KavixGetLastResultText()[0] != '\0';
  ok = ok && Same(LoadSelectedProfile(), "MSVC") && LoadKavixEnable() == 0 &&
       Same(LoadProfileInfo("Movie", "eq", "gain"), "3") &&
       Same(LoadSelectedPeripheral("{A}"), "a.bin");
  KavixSetLogHandler(0, 0);
  ok = ok && Same(KavixGetVersion(), KAVIX_RUNTIME_VERSION_STRING);
  CloseRuntimeFile();
  ExitProcess(ok ? 0u : 1u);
}
