# 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; tests run under
# qemu-aarch64 (Debian's qemu-user). long double is binary128 here, so the
# evaluation uses the software extended type.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(freqresp_triple aarch64-linux-gnu)
set(freqresp_debian_architecture arm64)
set(freqresp_emulator qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
