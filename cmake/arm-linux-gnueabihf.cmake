# Cross-compiles the tool for 32-bit ARM Linux with hardware floating point
# (Debian's armhf: Raspberry Pi OS 32-bit) with Debian's g++-arm-linux-gnueabihf:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KVMEDIC_CROSS_TARGET arm-linux-gnueabihf)
set(KVMEDIC_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
