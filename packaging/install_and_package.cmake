# Installing and packaging: bin/unbrace and its manual page.
include(GNUInstallDirs)
set(UNBRACE_VERSION ${PROJECT_VERSION})
configure_file(doc/unbrace.1 ${CMAKE_BINARY_DIR}/unbrace.1 @ONLY)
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
  install(FILES ${CMAKE_BINARY_DIR}/unbrace.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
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
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
