# 64-bit little-endian POWER Linux with Debian's g++-powerpc64le-linux-gnu;
# tests run under qemu-ppc64le (Debian's qemu-user). long double is the IBM
# double-double here, so the evaluation uses the software extended type.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(freqresp_triple powerpc64le-linux-gnu)
set(freqresp_debian_architecture ppc64el)
set(freqresp_emulator qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
