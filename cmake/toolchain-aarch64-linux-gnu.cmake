# Cross-builds the Linux program for arm64 with Debian's own cross toolchain
# (g++-aarch64-linux-gnu) and the arm64 libraries of a multiarch system
# (libsdl2-dev:arm64 and the like, in /usr/lib/aarch64-linux-gnu). Programs
# built for arm64 run here under qemu-user where a build or a test runs them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(_triplet aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${_triplet}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_triplet}-g++ REQUIRED)
set(CMAKE_LIBRARY_ARCHITECTURE ${_triplet})
# pkg-config and the CMake package files of the arm64 libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${_triplet}/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
find_program(_qemu NAMES qemu-aarch64 qemu-aarch64-static)
if(_qemu)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_qemu})
endif()
