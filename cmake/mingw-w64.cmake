# Cross-building Zelm.scr for Windows with Debian's mingw-w64 (posix threads):
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake                         64-bit; tests under wine
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DZELM_MINGW_ARCH=i686  32-bit; builds and links,
#                                                   but this kernel cannot run 32-bit programs
if(NOT ZELM_MINGW_ARCH)
  set(ZELM_MINGW_ARCH x86_64)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELM_MINGW_ARCH)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZELM_MINGW_ARCH})
set(triple ${ZELM_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
if(ZELM_MINGW_ARCH STREQUAL "x86_64")
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
