# 64-bit IBM Z Linux (big-endian) with Debian's g++-s390x-linux-gnu; tests
# run under qemu-s390x (Debian's qemu-user). long double is binary128 here,
# so the evaluation uses the software extended type.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(freqresp_triple s390x-linux-gnu)
set(freqresp_debian_architecture s390x)
set(freqresp_emulator qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
