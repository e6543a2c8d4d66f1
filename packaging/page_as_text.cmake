# Renders the manual page as plain text with CR LF line ends, for Windows.
# cmake -DGROFF=... -DPAGE=unbrace.1 -DTEXT=unbrace.txt -P page_as_text.cmake
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u ${PAGE}
  OUTPUT_VARIABLE text
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
