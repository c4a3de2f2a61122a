# Cross-compiles the tool for big-endian 64-bit Linux with Debian's
# g++-s390x-linux-gnu: a test build only, run under qemu-s390x to show that no
# code depends on the host's byte order. It is not released:
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KVMEDIC_CROSS_TARGET s390x-linux-gnu)
set(KVMEDIC_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
