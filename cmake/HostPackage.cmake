# What a host's build finds of the plug-in: the CMake package Marrowby (Marrowby::headers and
# MARROWBY_PLUGIN) and the pkg-config file marrowby.pc, both relative to the install tree, and the
# example host's sources, which build on their own against an install tree.
include(CMakePackageConfigHelpers)

set(MARROWBY_INSTALL_INCLUDEDIR include)
set(MARROWBY_INSTALL_PLUGIN lib/marrowby/ProcessorMarrowby.so)
set(MARROWBY_INSTALL_CMAKEDIR lib/cmake/Marrowby)

# The header's version macros are the plug-in's versions; the project's version must agree with
# them, since the package's version file is made from it.
file(STRINGS ${CMAKE_SOURCE_DIR}/include/marrowby/plugin.h marrowby_version_lines
     REGEX "^#define MARROWBY_VERSION_(MAJOR|MINOR) ")
foreach(line ${marrowby_version_lines})
  if(line MATCHES "^#define MARROWBY_VERSION_(MAJOR|MINOR) ([0-9]+)")
    set(marrowby_header_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endif()
endforeach()
if(NOT "${marrowby_header_MAJOR}.${marrowby_header_MINOR}" STREQUAL
   "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
  message(FATAL_ERROR "project version ${PROJECT_VERSION} differs from plugin.h's "
                      "${marrowby_header_MAJOR}.${marrowby_header_MINOR}")
endif()

# Within this build, the same names stand for the build tree's header and plug-in, so the example
# host is built here from the very CMakeLists.txt that is installed.
add_library(marrowby_headers INTERFACE)
target_include_directories(marrowby_headers INTERFACE ${CMAKE_SOURCE_DIR}/include)
add_library(Marrowby::headers ALIAS marrowby_headers)
set(MARROWBY_PLUGIN $<TARGET_FILE:ProcessorMarrowby>)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MarrowbyConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/MarrowbyConfig.cmake
                              INSTALL_DESTINATION ${MARROWBY_INSTALL_CMAKEDIR}
                              PATH_VARS MARROWBY_INSTALL_INCLUDEDIR MARROWBY_INSTALL_PLUGIN)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/MarrowbyConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
configure_file(${CMAKE_CURRENT_LIST_DIR}/marrowby.pc.in ${CMAKE_BINARY_DIR}/package/marrowby.pc @ONLY)

install(FILES ${CMAKE_BINARY_DIR}/package/MarrowbyConfig.cmake
              ${CMAKE_BINARY_DIR}/package/MarrowbyConfigVersion.cmake
        DESTINATION ${MARROWBY_INSTALL_CMAKEDIR} COMPONENT dev)
install(FILES ${CMAKE_BINARY_DIR}/package/marrowby.pc DESTINATION lib/pkgconfig COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/tools/host-example/CMakeLists.txt
              ${CMAKE_SOURCE_DIR}/tools/host-example/main.cpp
              ${CMAKE_SOURCE_DIR}/tools/host-example/header_check.c
        DESTINATION share/marrowby/examples/host-example COMPONENT dev)
