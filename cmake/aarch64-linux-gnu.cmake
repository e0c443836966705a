# Cross-builds the arm64 Linux flavour on an x86-64 Debian (g++-aarch64-linux-gnu).
#
#   cmake --preset arm64    or    cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake ...
#
# When qemu's user-mode emulator is installed (qemu-user) it becomes the emulator: test discovery
# and ctest then run the arm64 test executables under it, with the cross toolchain's libraries
# as the root of the dynamic loader.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(GMK_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${GMK_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${GMK_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${GMK_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(GMK_QEMU_PROGRAM NAMES qemu-aarch64 qemu-aarch64-static)
  if(GMK_QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${GMK_QEMU_PROGRAM};-L;/usr/${GMK_CROSS_TRIPLE})
  endif()
endif()
