# 64-bit RISC-V Linux with Debian's g++-riscv64-linux-gnu; tests run under
# qemu-riscv64 (Debian's qemu-user). long double is binary128 here, so the
# evaluation uses the software extended type.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(freqresp_triple riscv64-linux-gnu)
set(freqresp_debian_architecture riscv64)
set(freqresp_emulator qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
