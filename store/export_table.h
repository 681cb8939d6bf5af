/* The library's exported functions, each once: KAVIX_RUNTIME_EXPORTS(X) expands
** X(RESULT, NAME, POINTER_TYPE, (PARAMETERS)) for every export, in the order of the export
** list. The .def list, the Linux version script and the export checks are made from these
** rows (cmake/Exports.cmake reads them, one row a line); exports.cpp checks at compile time
** that the public header declares each function and its pointer type exactly so; the test
** hosts build their tables of functions from them. An export is added here, implemented in
** exports.cpp and given its contract and pointer type in include/kavix_runtime.h.
** Plain C: the C test hosts include it too. */
#ifndef KAVIX_EXPORT_TABLE_H
#define KAVIX_EXPORT_TABLE_H

/* clang-format off */
#define KAVIX_RUNTIME_EXPORTS(X) \
  X(void, OpenRuntimeFile, KavixOpenRuntimeFileFn, (const char* path)) \
  X(void, CloseRuntimeFile, KavixCloseRuntimeFileFn, (void)) \
  X(void, SaveKavixEnable, KavixSaveKavixEnableFn, (int enable)) \
  X(int, LoadKavixEnable, KavixLoadKavixEnableFn, (void)) \
  X(void, SaveSelectedProfile, KavixSaveSelectedProfileFn, (const char* profile)) \
  X(const char*, LoadSelectedProfile, KavixLoadSelectedProfileFn, (void)) \
  X(void, SaveSystemID, KavixSaveSystemIDFn, (const char* system_id)) \
  X(void, SaveProfileInfo, KavixSaveProfileInfoFn, (const char* type, const char* element_name, const char* attribute_name, const char* value)) \
  X(const char*, LoadProfileInfo, KavixLoadProfileInfoFn, (const char* type, const char* element_name, const char* attribute_name)) \
  X(void, SaveSelectedPeripheral, KavixSaveSelectedPeripheralFn, (const char* endpoint_id, const char* tuning_file)) \
  X(const char*, LoadSelectedPeripheral, KavixLoadSelectedPeripheralFn, (const char* endpoint_id)) \
  X(int, KavixGetLastResult, KavixGetLastResultFn, (void)) \
  X(const char*, KavixGetLastResultText, KavixGetLastResultTextFn, (void)) \
  X(const char*, KavixGetVersion, KavixGetVersionFn, (void)) \
  X(void, KavixSetLogHandler, KavixSetLogHandlerFn, (KavixLogFn handler, void* context)) \
  X(int, KavixRuntimeFileChanged, KavixRuntimeFileChangedFn, (void)) \
  X(void, KavixReloadRuntimeFile, KavixReloadRuntimeFileFn, (void)) \
  X(void, KavixSetSharing, KavixSetSharingFn, (int mode))
/* clang-format on */

#endif /* KAVIX_EXPORT_TABLE_H */
