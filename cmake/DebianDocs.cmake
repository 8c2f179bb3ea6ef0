# Run by CPack before it makes the Debian packages (CPACK_PRE_BUILD_SCRIPTS): gives each
# package's documentation folder the copyright file and the changelog (CHANGELOG.md in Debian's
# format), which a plain install tree does not get. The components stand staged in
# CPACK_TEMPORARY_DIRECTORY/<component>/.
set(source "${CPACK_MARROWBY_SOURCE_DIR}")
set(changelog "${CPACK_TEMPORARY_DIRECTORY}/changelog")
execute_process(COMMAND "${source}/cmake/debian-changelog" "${source}/CHANGELOG.md"
                        "${CPACK_DEBIAN_PACKAGE_SOURCE}" "${CPACK_DEBIAN_PACKAGE_MAINTAINER}"
                OUTPUT_FILE "${changelog}" COMMAND_ERROR_IS_FATAL ANY)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${component}" upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  set(doc "${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${package}")
  file(MAKE_DIRECTORY "${doc}")
  file(COPY_FILE "${source}/packaging/debian/copyright" "${doc}/copyright")
  execute_process(COMMAND gzip -9n INPUT_FILE "${changelog}" OUTPUT_FILE "${doc}/changelog.gz"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(REMOVE "${changelog}")
