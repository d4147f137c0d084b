# Cross-builds the Windows program on Debian with mingw-w64. The -posix compilers: GCC 12's
# win32 thread model has no std::mutex or std::thread, which the core's pool and GoogleTest need.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MAROVEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MAROVEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MAROVEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MAROVEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MAROVEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything inside the .exe (libstdc++, libgcc, winpthread), so Windows and Wine need no MinGW
# DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
