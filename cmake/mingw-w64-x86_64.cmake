# Cross build for 64-bit Windows with the posix-thread mingw-w64 compilers; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVIX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KAVIX_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KAVIX_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Look for libraries and headers only in the mingw sysroot; build tools come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KAVIX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static links libgcc, libstdc++ and winpthread into every binary, so the DLL imports only
# system DLLs (KERNEL32, ADVAPI32, msvcrt) and the test programs run under Wine with no
# extra DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests run the Windows programs under Wine: the windows preset sets
# CMAKE_CROSSCOMPILING_EMULATOR to scripts/wine-run with a Wine prefix in its build folder.
