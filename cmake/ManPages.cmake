# The man pages, gzipped in man/ of the build folder and installed under share/man:
# marrowby(1) and one page per subcommand, made by help2man from the --help texts when help2man
# is installed (scripts/setup --test installs it), for the runtime; and marrowby-plugin(3), the C
# interface, written in docs/man/, for the development files.
set(man_dir ${CMAKE_BINARY_DIR}/man)
set(man_outputs ${man_dir}/man3/marrowby-plugin.3.gz)
add_custom_command(OUTPUT ${man_dir}/man3/marrowby-plugin.3.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}/man3
                   COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/docs/man/marrowby-plugin.3
                           ${man_dir}/man3/marrowby-plugin.3.gz
                   DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/marrowby-plugin.3 VERBATIM)
install(FILES ${man_dir}/man3/marrowby-plugin.3.gz DESTINATION share/man/man3 COMPONENT dev)

# The sanitizer and fuzz builds, never installed as a release, make only the hand-written page.
find_program(HELP2MAN help2man)
if(MARROWBY_SANITIZE OR MARROWBY_TSAN OR MARROWBY_FUZZ)
elseif(TARGET marrowby AND HELP2MAN)
  add_custom_command(OUTPUT ${man_dir}/man1.stamp
                     COMMAND ${CMAKE_SOURCE_DIR}/cmake/make-man-pages $<TARGET_FILE:marrowby> ${man_dir}
                             ${PROJECT_VERSION}
                     COMMAND ${CMAKE_COMMAND} -E touch ${man_dir}/man1.stamp
                     DEPENDS marrowby ${CMAKE_SOURCE_DIR}/cmake/make-man-pages
                     COMMENT "Making the man pages of marrowby from its help texts" VERBATIM)
  list(APPEND man_outputs ${man_dir}/man1.stamp)
  install(DIRECTORY ${man_dir}/man1 DESTINATION share/man COMPONENT runtime)
elseif(TARGET marrowby)
  message(STATUS "help2man not found: the man pages of marrowby are not made (install help2man)")
endif()
add_custom_target(man-pages ALL DEPENDS ${man_outputs})
