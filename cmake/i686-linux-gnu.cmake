# 32-bit x86 Linux with Debian's g++-i686-linux-gnu: the x87 unit with the
# 32-bit ABI. The static programs run natively on x86-64 Linux; linked
# against the shared C library (FREQRESP_CROSS_STATIC=OFF), they run under
# qemu-i386 with the cross C library, whatever 32-bit libraries this machine
# has of its own.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(freqresp_triple i686-linux-gnu)
set(freqresp_debian_architecture i386)
set(freqresp_shared_emulator qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
