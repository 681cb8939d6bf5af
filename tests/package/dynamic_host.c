/* A host that loads the library at run time, as the header's function-pointer types allow:
   every export of the export table is looked up by name and called through its type. The
   assignments from the linked declarations check, at compile time, that each type matches
   its function.
   Usage: dynamic_host LIBRARY RUNTIME_FILE. Exits 0 when every call behaved. */
#include <stdio.h>
#include <string.h>

#include "kavix_runtime.h"
#include "store/export_table.h"

/* Any function: casts between it and the export types are the ones ISO C allows. */
typedef void (*AnyFunction)(void);

#ifdef _WIN32
#include <windows.h>
typedef HMODULE Library;
static Library OpenLibrary(const char* path) {
  return LoadLibraryA(path);
}
static AnyFunction Find(Library library, const char* name) {
  return (AnyFunction)GetProcAddress(library, name);
}
#else
#include <dlfcn.h>
typedef void* Library;
static Library OpenLibrary(const char* path) {
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
/* dlsym gives an object pointer; POSIX guarantees it holds the function's address. */
static AnyFunction Find(Library library, const char* name) {
  void* found = dlsym(library, name);
  AnyFunction function;
  memcpy(&function, &found, sizeof function);
  return function;
}
#endif

/* The types match the declarations: these fail to compile (warnings are errors) otherwise. */
#define LINKED(result, name, type, parameters) static const type linked_##name = &name;
KAVIX_RUNTIME_EXPORTS(LINKED)
#undef LINKED

/* The library's functions as looked up, one member per export. */
struct Exports {
#define MEMBER(result, name, type, parameters) type name;
  KAVIX_RUNTIME_EXPORTS(MEMBER)
#undef MEMBER
};

/* Looks every export up; 0 when any is missing. */
static int LookUp(Library library, struct Exports* exports) {
  int all = 1;
#define LOOK_UP(result, name, type, parameters) \
  exports->name = (type)Find(library, #name);   \
  all = all && exports->name != NULL && linked_##name != NULL;
  KAVIX_RUNTIME_EXPORTS(LOOK_UP)
#undef LOOK_UP
  return all;
}

static int loggedEvents = 0;
static void CountEvent(int code, const char* text, void* context) {
  (void)code;
  (void)text;
  ++*(int*)context;
}

static int failures = 0;

static void check(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "dynamic_host: %s\n", what);
    ++failures;
  }
}

int main(int argc, char** argv) {
  Library library;
  const char* text;
  if (argc != 3) {
    fprintf(stderr, "usage: dynamic_host LIBRARY RUNTIME_FILE\n");
    return 2;
  }
  library = OpenLibrary(argv[1]);
  if (library == NULL) {
    fprintf(stderr, "dynamic_host: cannot load %s\n", argv[1]);
    return 1;
  }
  {
    struct Exports e;
    if (!LookUp(library, &e)) {
      fprintf(stderr, "dynamic_host: an export is missing\n");
      return 1;
    }
    check(strcmp(e.KavixGetVersion(), KAVIX_RUNTIME_VERSION_STRING) == 0, "the version");
    e.KavixSetLogHandler(CountEvent, &loggedEvents);
    remove(argv[2]);
    e.SaveSelectedProfile("before any open");
    check(e.KavixGetLastResult() == KAVIX_RESULT_NO_DOCUMENT, "a store without a document");
    check(e.KavixGetLastResultText()[0] != '\0', "the result's text");
    check(loggedEvents == 1, "the logged failure");
    e.OpenRuntimeFile(argv[2]);
    check(e.KavixGetLastResult() == KAVIX_RESULT_CREATED, "the open that made the file");
    e.SaveKavixEnable(0);
    check(e.LoadKavixEnable() == 0, "the stored flag");
    e.SaveSelectedProfile("dynamic");
    text = e.LoadSelectedProfile();
    check(text != NULL && strcmp(text, "dynamic") == 0, "the stored profile");
    e.SaveSystemID("SYS");
    e.SaveProfileInfo("Movie", "eq", "gain", "3");
    text = e.LoadProfileInfo("Movie", "eq", "gain");
    check(text != NULL && strcmp(text, "3") == 0, "the stored profile value");
    e.SaveSelectedPeripheral("{A}", "a.bin");
    text = e.LoadSelectedPeripheral("{A}");
    check(text != NULL && strcmp(text, "a.bin") == 0, "the stored tuning file");
    check(e.KavixGetLastResult() == KAVIX_RESULT_OK, "the last load's result");
    check(loggedEvents == 1, "no event for successful calls");
    e.KavixSetLogHandler(NULL, NULL);
    e.CloseRuntimeFile();
    check(e.LoadSelectedProfile() == NULL, "a profile after closing");
    remove(argv[2]);
  }
  return failures == 0 ? 0 : 1;
}
