#include <stdio.h>

#include "kavix_runtime.h"

int main(int argc, char** argv) {
  const char* profile;
  int saved;
  printf("kavix_runtime %s\n", KavixGetVersion());
  OpenRuntimeFile(argc > 1 ? argv[1] : "runtime.xml");
  SaveSelectedProfile("Movie");
  /* Codes from 100 up: the call did not do what it was asked (here: the file keeps its
     old content). */
  saved = KavixGetLastResult() < 100;
  if (!saved) fprintf(stderr, "%s\n", KavixGetLastResultText());
  profile = LoadSelectedProfile();
  printf("selected profile: %s\n", profile != NULL ? profile : "(none)");
  CloseRuntimeFile();
  return saved && profile != NULL ? 0 : 1;
}
