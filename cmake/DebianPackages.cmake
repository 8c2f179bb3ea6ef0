# Debian packages by CPack, one per install component: "cmake --build BUILD --target package"
# writes them into BUILD; scripts/package builds a release tree, packages it and checks the
# packages.
#   marrowby          (runtime) the plug-in, the marrowby command, the demo tables, man pages
#   marrowby-dev      (dev) the headers, the CMake and pkg-config files, the example host's
#                     sources, marrowby-plugin(3)
#   python3-marrowby  (python) the Python package, which loads the plug-in of marrowby
# Each depends on the packages of the libraries its binaries link (dpkg-shlibdeps); the binaries
# are stripped. Every package's documentation folder gets the copyright file and the changelog.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marrowby)
set(CPACK_DEBIAN_PACKAGE_SOURCE marrowby)
set(CPACK_PACKAGE_VENDOR "Marrowby developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Marrowby developers <marrowby@example.org>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(marrowby_exact "marrowby (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME marrowby)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION science)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "casemix classification plug-in and its command
Marrowby classifies hospital activity into HRGs: ProcessorMarrowby.so, a
plug-in that a host program loads and drives through a few C exports, and
marrowby, the command that groups whole files of activity with it (JSON lines
or CSV), explains a grouping step by step, compares two runs and enciphers,
deciphers and checks the reference tables.

This package holds the plug-in, the command with its man pages, and the
enciphered demo tables with sample activity of every mode.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME marrowby-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${marrowby_exact}")
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "casemix classification plug-in - development files
Marrowby classifies hospital activity into HRGs: ProcessorMarrowby.so is a
plug-in that a host program loads with dlopen and drives through a few C
exports.

This package holds what a host is built with: the C interface
(marrowby/plugin.h, marrowby/protocol.h) and marrowby-plugin(3), the CMake
package Marrowby (find_package(Marrowby 1.0)), the pkg-config file marrowby,
and the sources of an example host.")

if(TARGET _marrowby)
  list(APPEND CPACK_COMPONENTS_ALL python)
  find_package(Python3 COMPONENTS Interpreter)
  math(EXPR marrowby_python_next "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-marrowby)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The extension module is built for this one Python version.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "${marrowby_exact}, python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${marrowby_python_next}), python3-numpy, python3-pandas")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "casemix classification plug-in - Python package
Marrowby classifies hospital activity into HRGs with ProcessorMarrowby.so, a
plug-in that a host program loads.

This package holds the Python package marrowby: a Grouper that groups
requests and pandas frames with the plug-in of the package marrowby, and a
Dask front that groups a Dask frame's partitions on a cluster.")
endif()

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianDocs.cmake)
set(CPACK_MARROWBY_SOURCE_DIR "${CMAKE_SOURCE_DIR}")

include(CPack)
