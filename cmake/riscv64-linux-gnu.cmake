# Cross build for 64-bit RISC-V Linux with Debian's g++-riscv64-linux-gnu.
# Tests run under qemu-user, with the target's libraries from
# /usr/riscv64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)

set(CMAKE_C_COMPILER riscv64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER riscv64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/riscv64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(UNBRACE_QEMU NAMES qemu-riscv64 qemu-riscv64-static)
if(UNBRACE_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${UNBRACE_QEMU} -L /usr/riscv64-linux-gnu)
endif()
