#include <stdio.h>

#include "kavix_runtime.h"

int main(int argc, char** argv) {
  const char* profile;
  OpenRuntimeFile(argc > 1 ? argv[1] : "runtime.xml");
  SaveSelectedProfile("Movie");
  profile = LoadSelectedProfile();
  printf("selected profile: %s\n", profile != NULL ? profile : "(none)");
  CloseRuntimeFile();
  return profile != NULL ? 0 : 1;
}
