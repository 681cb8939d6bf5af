/* A host written in C that links the runtime library directly, through the public header:
   shows that the header compiles as C and that the exports resolve at link and load time.
   Usage: store_c_host RUNTIME_FILE (which must not exist yet). Exits 0 when all is well. */
#include <stdio.h>
#include <string.h>

#include "kavix_runtime.h"

static int failures = 0;

static void check(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "store_c_host: %s\n", what);
    ++failures;
  }
}

int main(int argc, char** argv) {
  const char* profile;
  if (argc != 2) {
    fprintf(stderr, "usage: store_c_host RUNTIME_FILE\n");
    return 2;
  }
  remove(argv[1]);
  check(LoadSelectedProfile() == NULL, "a profile before the file is open");
  OpenRuntimeFile(argv[1]);
  SaveKavixEnable(0);
  SaveSelectedProfile("from C");
  check(LoadKavixEnable() == 0, "the stored flag");
  CloseRuntimeFile();
  OpenRuntimeFile(argv[1]);
  profile = LoadSelectedProfile();
  check(profile != NULL && strcmp(profile, "from C") == 0, "the profile after reopening");
  CloseRuntimeFile();
  remove(argv[1]);
  return failures == 0 ? 0 : 1;
}
