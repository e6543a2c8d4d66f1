# Copies a text file with CR LF line ends, for Windows.
# cmake -DFROM=LICENSE -DTO=LICENSE.txt -P crlf_text.cmake
file(READ ${FROM} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TO} "${text}")
