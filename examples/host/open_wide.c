#include <stdlib.h>
#include <windows.h>

#include "kavix_runtime.h"

/* Opens a runtime file named by a wchar_t path: the library takes paths as UTF-8. */
void OpenRuntimeFileWide(const wchar_t* path) {
  int size = WideCharToMultiByte(CP_UTF8, 0, path, -1, NULL, 0, NULL, NULL);
  char* utf8 = size > 0 ? (char*)malloc((size_t)size) : NULL;
  if (utf8 == NULL) return;
  WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, size, NULL, NULL);
  OpenRuntimeFile(utf8); /* the library keeps its own copy */
  free(utf8);
}
