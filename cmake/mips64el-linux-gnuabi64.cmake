# 64-bit little-endian MIPS Linux (the n64 ABI) with Debian's
# g++-mips64el-linux-gnuabi64; tests run under qemu-mips64el (Debian's
# qemu-user). long double is binary128 here, so the evaluation uses the
# software extended type.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(freqresp_triple mips64el-linux-gnuabi64)
set(freqresp_debian_architecture mips64el)
set(freqresp_emulator qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
