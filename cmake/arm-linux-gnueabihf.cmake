# 32-bit ARM Linux with hardware floating point, with Debian's
# g++-arm-linux-gnueabihf; tests run under qemu-arm (Debian's qemu-user).
# long double is double here, so the evaluation uses the software extended
# type.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(freqresp_triple arm-linux-gnueabihf)
set(freqresp_debian_architecture armhf)
set(freqresp_emulator qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
