/* A Windows host whose path arrives as wchar_t: wide_host PATH stores a profile there. */
#include <stdio.h>
#include <wchar.h>

#include "kavix_runtime.h"

void OpenRuntimeFileWide(const wchar_t* path);

int wmain(int argc, wchar_t** argv) {
  const char* profile;
  if (argc != 2) return 2;
  OpenRuntimeFileWide(argv[1]);
  SaveSelectedProfile("Wide");
  profile = LoadSelectedProfile();
  printf("selected profile: %s\n", profile != NULL ? profile : "(none)");
  CloseRuntimeFile();
  return profile != NULL ? 0 : 1;
}
