# What the Linux cross toolchain files share; each sets KVMEDIC_CROSS_TARGET
# (the GNU triple of Debian's cross compiler), KVMEDIC_QEMU (the user-mode
# emulator's name) and CMAKE_SYSTEM_PROCESSOR, then includes this. The
# compilers are Debian's g++-<triple>; their libraries live in /usr/<triple>.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${KVMEDIC_CROSS_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${KVMEDIC_CROSS_TARGET}-g++)

# Libraries and headers come from the target's tree only; programs run here.
set(KVMEDIC_CROSS_SYSROOT /usr/${KVMEDIC_CROSS_TARGET})
set(CMAKE_FIND_ROOT_PATH ${KVMEDIC_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The built programs (the tests above all) run under Debian's qemu-user, with
# the target's dynamic loader and libraries taken from its tree.
find_program(KVMEDIC_QEMU_PROGRAM NAMES ${KVMEDIC_QEMU})
if(KVMEDIC_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KVMEDIC_QEMU_PROGRAM} -L ${KVMEDIC_CROSS_SYSROOT})
endif()
