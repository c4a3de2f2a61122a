# What both mingw-w64 toolchain files share; each sets KVMEDIC_MINGW_TARGET
# and CMAKE_SYSTEM_PROCESSOR, then includes this. The compilers are those of
# the posix thread model (Debian's g++-mingw-w64-*-posix), which the standard
# library's threads and GoogleTest need.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${KVMEDIC_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KVMEDIC_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${KVMEDIC_MINGW_TARGET}-windres)

# Libraries and headers come from the target's tree only; programs run here.
set(CMAKE_FIND_ROOT_PATH /usr/${KVMEDIC_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the C and C++ runtimes and the thread library are
# linked in, so that nothing but Windows' own DLLs is needed to run it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The built programs (the tests above all) run under Wine when it is there,
# in the Wine prefix that WINEPREFIX names (scripts/windows_tests.sh makes
# one per build).
find_program(KVMEDIC_WINE NAMES wine wine64)
if(KVMEDIC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KVMEDIC_WINE})
endif()
