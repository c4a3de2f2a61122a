# Cross-compiles the tool for 64-bit ARM Linux (Debian's arm64: Raspberry Pi OS
# 64-bit and other arm64 boards) with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KVMEDIC_CROSS_TARGET aarch64-linux-gnu)
set(KVMEDIC_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
