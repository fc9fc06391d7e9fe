# Cross-building Zelm.scr for Windows with Debian's mingw-w64 (posix threads):
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake                         64-bit; tests under wine
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DZELM_MINGW_ARCH=i686  32-bit; tests under
#                                                   wine's 32-bit side (wine32:i386)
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
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
if(ZELM_MINGW_ARCH STREQUAL "i686")
  # Doubles in SSE registers, as on x86-64 and in MSVC's 32-bit code: the x87's 80-bit registers
  # round differently (544 / (544 / 400.0) is 400 there, 399.99999999999994 in a double), so a
  # picture's size would depend on the module's width. Every processor Windows 8 and later runs
  # on has SSE2; this GCC realigns the stack where a callback from Windows needs it.
  set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
  set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
endif()
