# Cross-building for 64-bit Windows with MinGW-w64 (Debian's packages
# g++-mingw-w64-x86-64 and gcc-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
# The compilers of the posix thread model: the win32 model has no std::thread.
# Programs link libgcc and libstdc++ statically, so that they run from any
# directory without the toolchain's DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TORNIX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TORNIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TORNIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TORNIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TORNIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc")

# Test programs built here run under wine on a Linux host.
if(CMAKE_HOST_UNIX)
  find_program(TORNIX_WINE wine)
  if(TORNIX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TORNIX_WINE})
  endif()
endif()
