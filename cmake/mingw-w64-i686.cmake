# Cross-compiles the tool for 32-bit Windows with mingw-w64 (Debian's
# g++-mingw-w64-i686-posix); the program is kvmedic32.exe:
#   cmake -S . -B build-mingw32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KVMEDIC_MINGW_TARGET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
