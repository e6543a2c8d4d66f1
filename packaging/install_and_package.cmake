# Installing and packaging: bin/unbrace and its manual page, in packages
# that come out byte for byte the same from any clone of the same commit.
include(GNUInstallDirs)
# The page names its version itself, so that `man -l doc/unbrace.1` reads
# right from the source; configuring holds it to the project's.
file(STRINGS doc/unbrace.1 unbrace_page_title REGEX "^\\.TH ")
if(NOT unbrace_page_title MATCHES "\"unbrace ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "doc/unbrace.1 names another version than ${PROJECT_VERSION}: ${unbrace_page_title}")
endif()
configure_file(doc/unbrace.1 ${CMAKE_BINARY_DIR}/unbrace.1 COPYONLY)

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
else()
  install(TARGETS unbrace RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
endif()

if(unbrace_tests AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME install.into_a_prefix
           COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/install_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install.into_a_prefix PROPERTIES SKIP_RETURN_CODE 77)
endif()

set(CPACK_PACKAGE_NAME unbrace)
set(CPACK_PACKAGE_VENDOR "unbrace")
set(CPACK_PACKAGE_CONTACT "unbrace maintainers <maintainers@unbrace.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "strip brace-enclosed text out of a text file")
set(CPACK_PACKAGE_DESCRIPTION
    "unbrace copies a text file to FILE.strip, leaving out every span from a '{' to its matching '}', braces included. Braces nest and spans may cross lines.")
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
