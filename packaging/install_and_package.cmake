# Installing and packaging: bin/unbrace, its manual page, the licence and
# the changelog, in packages that come out byte for byte the same from any
# clone of the same commit.
include(GNUInstallDirs)
set(CPACK_PACKAGE_CONTACT "unbrace maintainers <maintainers@unbrace.invalid>")
# The page names its version itself, so that `man -l doc/unbrace.1` reads
# right from the source; configuring holds it to the project's.
file(STRINGS doc/unbrace.1 unbrace_page_title REGEX "^\\.TH ")
if(NOT unbrace_page_title MATCHES "\"unbrace ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "doc/unbrace.1 names another version than ${PROJECT_VERSION}: ${unbrace_page_title}")
endif()
configure_file(doc/unbrace.1 ${CMAKE_BINARY_DIR}/unbrace.1 COPYONLY)
# So does the changelog's newest entry.
file(STRINGS CHANGELOG.md unbrace_newest_entry REGEX "^## " LIMIT_COUNT 1)
if(NOT unbrace_newest_entry MATCHES "^## ${PROJECT_VERSION} ")
  message(FATAL_ERROR "CHANGELOG.md's newest entry is not ${PROJECT_VERSION}'s: ${unbrace_newest_entry}")
endif()

# Every time stamp in the packages is the last commit's, unless the caller
# set SOURCE_DATE_EPOCH; cpack reads it from packaging/cpack_options.cmake.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(UNBRACE_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE UNBRACE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
endif()
if(NOT UNBRACE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(STATUS "No git history and no SOURCE_DATE_EPOCH: packages take the time they are made")
  set(UNBRACE_SOURCE_DATE_EPOCH "")
endif()
configure_file(packaging/cpack_options.cmake.in ${CMAKE_BINARY_DIR}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_options.cmake)
if(WIN32)
  # Windows has no man: the zip holds the exe and the page as plain text,
  # side by side.
  install(TARGETS unbrace RUNTIME DESTINATION .)
  find_program(UNBRACE_GROFF groff)
  if(UNBRACE_GROFF)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/unbrace.txt
      COMMAND ${CMAKE_COMMAND} -DGROFF=${UNBRACE_GROFF} -DPAGE=${CMAKE_BINARY_DIR}/unbrace.1
              -DTEXT=${CMAKE_BINARY_DIR}/unbrace.txt -P ${CMAKE_SOURCE_DIR}/packaging/page_as_text.cmake
      DEPENDS ${CMAKE_BINARY_DIR}/unbrace.1 ${CMAKE_SOURCE_DIR}/packaging/page_as_text.cmake)
    add_custom_target(manual_text ALL DEPENDS ${CMAKE_BINARY_DIR}/unbrace.txt)
    install(FILES ${CMAKE_BINARY_DIR}/unbrace.txt DESTINATION .)
  endif()
  # The licence and the changelog beside them, as text with CR LF line ends.
  foreach(doc LICENSE CHANGELOG.md)
    get_filename_component(name ${doc} NAME_WE)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/${name}.txt
      COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR}/${doc} -DTO=${CMAKE_BINARY_DIR}/${name}.txt
              -P ${CMAKE_SOURCE_DIR}/packaging/crlf_text.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/${doc} ${CMAKE_SOURCE_DIR}/packaging/crlf_text.cmake)
    add_custom_target(${name}_text ALL DEPENDS ${CMAKE_BINARY_DIR}/${name}.txt)
    install(FILES ${CMAKE_BINARY_DIR}/${name}.txt DESTINATION .)
  endforeach()
else()
  install(TARGETS unbrace RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Stripped as Debian strips: the compilers' version notes go too.
  if(CMAKE_OBJCOPY)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/unbrace\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endif()
  # Compressed, as Debian has manual pages, with no name or time stamp in
  # the gzip header.
  find_program(UNBRACE_GZIP gzip)
  if(UNBRACE_GZIP)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/unbrace.1.gz
      COMMAND ${UNBRACE_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/unbrace.1 > ${CMAKE_BINARY_DIR}/unbrace.1.gz
      DEPENDS ${CMAKE_BINARY_DIR}/unbrace.1)
    add_custom_target(manual_page ALL DEPENDS ${CMAKE_BINARY_DIR}/unbrace.1.gz)
    install(FILES ${CMAKE_BINARY_DIR}/unbrace.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${CMAKE_BINARY_DIR}/unbrace.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()

  # The licence and the changelog: as they are in the source for an
  # install, the way Debian has them in the .deb (component debian_docs,
  # which only cpack installs): the licence as a machine-readable copyright
  # file made from LICENSE, the changelog in Debian's format, compressed;
  # and lintian's overrides.
  install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
  file(READ LICENSE unbrace_licence)
  if(NOT unbrace_licence MATCHES "Copyright \\(c\\) ([^\n]+)\n+(Permission .*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE is not laid out as the copyright file needs")
  endif()
  set(unbrace_copyright ${CMAKE_MATCH_1})
  string(REPLACE "\n\n" "\n.\n" unbrace_licence_text "${CMAKE_MATCH_2}")
  string(REPLACE "\n" "\n " unbrace_licence_text " ${unbrace_licence_text}")
  configure_file(packaging/debian_copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT debian_docs EXCLUDE_FROM_ALL)
  # Where lintian is wrong about the package, each with its reason.
  install(FILES packaging/lintian_overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME unbrace COMPONENT debian_docs EXCLUDE_FROM_ALL)
  if(UNBRACE_GZIP)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
      COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR}/CHANGELOG.md -DTO=${CMAKE_BINARY_DIR}/debian/changelog
              "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}" -DGZIP=${UNBRACE_GZIP}
              -P ${CMAKE_SOURCE_DIR}/packaging/debian_changelog.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/packaging/debian_changelog.cmake
      VERBATIM)
    add_custom_target(changelog_gz ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
    install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
            COMPONENT debian_docs EXCLUDE_FROM_ALL)
  endif()
  set(CPACK_INSTALL_CMAKE_PROJECTS
      ${CMAKE_BINARY_DIR} unbrace Unspecified /
      ${CMAKE_BINARY_DIR} unbrace debian_docs /)
endif()

if(unbrace_tests AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME install.into_a_prefix
           COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/install_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install.into_a_prefix PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME package.passes_lintian
           COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/lintian_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
  set_tests_properties(package.passes_lintian PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
# hardening-check agrees with cmake/hardening.cmake (packaging/hardening_test.sh
# says where it cannot).
if(unbrace_tests AND UNBRACE_HARDENING AND NOT WIN32 AND NOT unbrace_sanitized
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  add_executable(fortify_probe src/testing/fortify_probe.cpp)
  add_test(NAME unbrace.is_hardened
           COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/hardening_test.sh $<TARGET_FILE:unbrace>
                   $<TARGET_FILE:fortify_probe>)
  set_tests_properties(unbrace.is_hardened PROPERTIES SKIP_RETURN_CODE 77)
endif()
if(unbrace_tests AND WIN32 AND UNBRACE_GROFF)
  add_test(NAME package.zip_holds_what_it_should
           COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/zip_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
  set_tests_properties(package.zip_holds_what_it_should PROPERTIES SKIP_RETURN_CODE 77)
endif()

set(CPACK_PACKAGE_NAME unbrace)
set(CPACK_PACKAGE_VENDOR "unbrace")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "strip brace-enclosed text out of a text file")
# Debian shows the lines as they are: each under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "unbrace copies a text file to NAME.strip, leaving out every span from a '{'
to its matching '}', braces included. Braces nest and spans may cross lines;
everything else is copied byte for byte.

The new output replaces the earlier one only once it is whole, so a run that
fails or is interrupted leaves that as it was. It runs about as fast as
copying the file, in constant memory.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# unbrace_1.0.0_amd64.deb.sha256 beside the package, for checking a download.
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
