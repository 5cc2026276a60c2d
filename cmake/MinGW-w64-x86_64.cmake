# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers (the POSIX-threads variants, whose
# standard library has std::thread and std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(K27_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${K27_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${K27_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${K27_MINGW_PREFIX}-windres)

# Libraries and headers for the target come from the MinGW tree only; programs run on this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${K27_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Built programs (tests, test discovery) run under Wine.
find_program(K27_WINE wine)
if(K27_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${K27_WINE}")
endif()
