# Cross build for 64-bit Arm with Debian's g++-aarch64-linux-gnu, its libgomp
# and the arm64 libraries under /usr/aarch64-linux-gnu:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The tests run the programs under qemu-user, emulating the processor named by
# SMOOTHING_QEMU_CPU: `max` has every extension qemu knows, `cortex-a53` is an
# Armv8.0 core without the dot product.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
# Programs (Python, git, qemu) are the building machine's; libraries, headers
# and packages only the target's, so that no x86-64 library is taken for one.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator names the processor, so configuring again with another
# SMOOTHING_QEMU_CPU changes the processor of every test: the test programs,
# which hold the command, are built again. It is qemu itself, not a script of
# the build folder, so that a test may run a program as a user who can't reach
# the build.
set(SMOOTHING_QEMU_CPU max CACHE STRING "The processor that qemu-aarch64 emulates for the tests")
find_program(QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64} -L /usr/aarch64-linux-gnu -cpu ${SMOOTHING_QEMU_CPU})
