# 32-bit x86 Linux with Debian's g++-i686-linux-gnu: the x87 unit with the
# 32-bit ABI. The static programs run natively on x86-64 Linux.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(freqresp_triple i686-linux-gnu)
set(freqresp_debian_architecture i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
