# 32-bit ARM Linux with software floating point (EABI), with Debian's
# g++-arm-linux-gnueabi; tests run under qemu-arm (Debian's qemu-user).
# long double is double here, so the evaluation uses the software extended
# type.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(freqresp_triple arm-linux-gnueabi)
set(freqresp_debian_architecture armel)
set(freqresp_emulator qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
