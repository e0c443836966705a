# Cross-builds the Windows flavour on Linux with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix).
#
#   cmake --preset windows    or    cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
#
# The executables are linked fully static, so gmk.exe needs no DLL beyond those of the system
# (no libstdc++, libgcc or winpthread DLL next to it). When wine is installed it becomes the
# emulator: test discovery and ctest then run the test executables under wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GMK_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: std::thread and std::mutex need it; the win32 model lacks them in g++ 12.
set(CMAKE_C_COMPILER ${GMK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GMK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GMK_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GMK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(GMK_WINE_PROGRAM NAMES wine wine64)
  if(GMK_WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${GMK_WINE_PROGRAM})
  endif()
endif()
