# The hardening Debian gives its own packages: what dpkg-buildflags sets on
# Debian 12 by default (stack protector, fortified libc calls, format checks,
# PIE, read-only relocations) and what its hardening=+all adds (immediate
# binding, stack clash protection, and control-flow marking on x86-64). Every
# product, test and benchmark gets them, so the tests and the benchmarks run
# the code as it ships. bench/README.md has what they cost.
#
# hardening-check finds no control-flow marking in the program all the same,
# and can find none in any Debian 12 program: the linker marks a program only
# when every object in it is marked, and Debian 12's C start-up files
# (Scrt1.o, crti.o) are not. Our own objects are marked.
option(UNBRACE_HARDENING "Build with Debian's hardening flags" ON)
if(NOT UNBRACE_HARDENING)
  return()
endif()

set(unbrace_sanitized OFF)
if(CMAKE_CXX_FLAGS MATCHES "sanitize=[a-z,]*(address|undefined)")
  set(unbrace_sanitized ON)
endif()

add_compile_options(-Wformat -Werror=format-security)
if(WIN32)
  # On Windows, only that. MinGW-w64 takes the stack protector and the
  # fortified calls from GCC's libssp, whose start-up seeds the canary
  # through advapi32, which a run then loads: that cost every run more than
  # the hardening may (bench/README.md). GCC probes every stack frame over a
  # page there anyway, Windows guards indirect calls its own way, not by the
  # x86 control-flow marks, and the linker's defaults already load the
  # program at a random address and keep its data from running.
  return()
endif()

add_compile_options(-fstack-protector-strong -fstack-clash-protection)

# Fortified calls need the optimiser's view of object sizes (glibc warns
# without it). Under the sanitizers, which check every access themselves,
# they are left out: AddressSanitizer sees the unfortified calls best.
# Some compilers define their own level: ours takes its place.
if(NOT unbrace_sanitized)
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  add_compile_options(-fcf-protection)
endif()

# PIE code throughout, the libraries' too (which CMake's own switch would
# build as shared-library code, whose every global function the optimiser
# must take as replaceable); Debian's compiler does this by default.
add_compile_options(-fPIE)
add_link_options(-pie -Wl,-z,relro -Wl,-z,now)
