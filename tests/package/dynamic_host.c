/* A host that loads the library at run time, as the header's function-pointer types allow:
   every export is looked up by name and called through its type. The assignments from the
   linked declarations check, at compile time, that each type matches its function.
   Usage: dynamic_host LIBRARY RUNTIME_FILE. Exits 0 when every call behaved. */
#include <stdio.h>
#include <string.h>

#include "kavix_runtime.h"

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
static const KavixOpenRuntimeFileFn kOpen = &OpenRuntimeFile;
static const KavixCloseRuntimeFileFn kClose = &CloseRuntimeFile;
static const KavixSaveKavixEnableFn kSaveEnable = &SaveKavixEnable;
static const KavixLoadKavixEnableFn kLoadEnable = &LoadKavixEnable;
static const KavixSaveSelectedProfileFn kSaveProfile = &SaveSelectedProfile;
static const KavixLoadSelectedProfileFn kLoadProfile = &LoadSelectedProfile;
static const KavixSaveSystemIDFn kSaveSystemId = &SaveSystemID;
static const KavixSaveProfileInfoFn kSaveInfo = &SaveProfileInfo;
static const KavixLoadProfileInfoFn kLoadInfo = &LoadProfileInfo;
static const KavixSaveSelectedPeripheralFn kSavePeripheral = &SaveSelectedPeripheral;
static const KavixLoadSelectedPeripheralFn kLoadPeripheral = &LoadSelectedPeripheral;
static const KavixGetLastResultFn kLastResult = &KavixGetLastResult;
static const KavixGetLastResultTextFn kLastResultText = &KavixGetLastResultText;
static const KavixGetVersionFn kVersion = &KavixGetVersion;
static const KavixSetLogHandlerFn kSetLogHandler = &KavixSetLogHandler;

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

#define LOOK_UP(type, name) type name##_ = (type)Find(library, #name)

int main(int argc, char** argv) {
  Library library;
  const char* text;
  if (argc != 3) {
    fprintf(stderr, "usage: dynamic_host LIBRARY RUNTIME_FILE\n");
    return 2;
  }
  check(kOpen && kClose && kSaveEnable && kLoadEnable && kSaveProfile && kLoadProfile &&
            kSaveSystemId && kSaveInfo && kLoadInfo && kSavePeripheral && kLoadPeripheral &&
            kLastResult && kLastResultText && kVersion && kSetLogHandler,
        "a linked function is missing");
  library = OpenLibrary(argv[1]);
  if (library == NULL) {
    fprintf(stderr, "dynamic_host: cannot load %s\n", argv[1]);
    return 1;
  }
  {
    LOOK_UP(KavixOpenRuntimeFileFn, OpenRuntimeFile);
    LOOK_UP(KavixCloseRuntimeFileFn, CloseRuntimeFile);
    LOOK_UP(KavixSaveKavixEnableFn, SaveKavixEnable);
    LOOK_UP(KavixLoadKavixEnableFn, LoadKavixEnable);
    LOOK_UP(KavixSaveSelectedProfileFn, SaveSelectedProfile);
    LOOK_UP(KavixLoadSelectedProfileFn, LoadSelectedProfile);
    LOOK_UP(KavixSaveSystemIDFn, SaveSystemID);
    LOOK_UP(KavixSaveProfileInfoFn, SaveProfileInfo);
    LOOK_UP(KavixLoadProfileInfoFn, LoadProfileInfo);
    LOOK_UP(KavixSaveSelectedPeripheralFn, SaveSelectedPeripheral);
    LOOK_UP(KavixLoadSelectedPeripheralFn, LoadSelectedPeripheral);
    LOOK_UP(KavixGetLastResultFn, KavixGetLastResult);
    LOOK_UP(KavixGetLastResultTextFn, KavixGetLastResultText);
    LOOK_UP(KavixGetVersionFn, KavixGetVersion);
    LOOK_UP(KavixSetLogHandlerFn, KavixSetLogHandler);
    if (!OpenRuntimeFile_ || !CloseRuntimeFile_ || !SaveKavixEnable_ || !LoadKavixEnable_ ||
        !SaveSelectedProfile_ || !LoadSelectedProfile_ || !SaveSystemID_ || !SaveProfileInfo_ ||
        !LoadProfileInfo_ || !SaveSelectedPeripheral_ || !LoadSelectedPeripheral_ ||
        !KavixGetLastResult_ || !KavixGetLastResultText_ || !KavixGetVersion_ ||
        !KavixSetLogHandler_) {
      fprintf(stderr, "dynamic_host: an export is missing\n");
      return 1;
    }
    check(strcmp(KavixGetVersion_(), KAVIX_RUNTIME_VERSION_STRING) == 0, "the version");
    KavixSetLogHandler_(CountEvent, &loggedEvents);
    remove(argv[2]);
    SaveSelectedProfile_("before any open");
    check(KavixGetLastResult_() == KAVIX_RESULT_NO_DOCUMENT, "a store without a document");
    check(KavixGetLastResultText_()[0] != '\0', "the result's text");
    check(loggedEvents == 1, "the logged failure");
    OpenRuntimeFile_(argv[2]);
    check(KavixGetLastResult_() == KAVIX_RESULT_CREATED, "the open that made the file");
    SaveKavixEnable_(0);
    check(LoadKavixEnable_() == 0, "the stored flag");
    SaveSelectedProfile_("dynamic");
    text = LoadSelectedProfile_();
    check(text != NULL && strcmp(text, "dynamic") == 0, "the stored profile");
    SaveSystemID_("SYS");
    SaveProfileInfo_("Movie", "eq", "gain", "3");
    text = LoadProfileInfo_("Movie", "eq", "gain");
    check(text != NULL && strcmp(text, "3") == 0, "the stored profile value");
    SaveSelectedPeripheral_("{A}", "a.bin");
    text = LoadSelectedPeripheral_("{A}");
    check(text != NULL && strcmp(text, "a.bin") == 0, "the stored tuning file");
    check(KavixGetLastResult_() == KAVIX_RESULT_OK, "the last load's result");
    check(loggedEvents == 1, "no event for successful calls");
    KavixSetLogHandler_(NULL, NULL);
    CloseRuntimeFile_();
    check(LoadSelectedProfile_() == NULL, "a profile after closing");
    remove(argv[2]);
  }
  return failures == 0 ? 0 : 1;
}
