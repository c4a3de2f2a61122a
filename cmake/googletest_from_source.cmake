# GoogleTest for a cross build, compiled from the sources that Debian's
# googletest package installs, with the cross compiler. It gives the same
# targets as find_package(GTest): GTest::gtest and GTest::gtest_main.
set(KVMEDIC_GOOGLETEST_SOURCE_DIR /usr/src/googletest/googletest CACHE PATH
    "GoogleTest's sources, built with the cross compiler")
if(NOT EXISTS ${KVMEDIC_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${KVMEDIC_GOOGLETEST_SOURCE_DIR}: "
                      "install the googletest package")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KVMEDIC_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL)
# Its own warnings are not the tool's.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
