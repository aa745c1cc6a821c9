# Clang with LLVM's libc++ (Debian's clang, libc++-dev and libc++abi-dev) on
# this machine: the toolchain nearest to macOS that runs here. Debian's
# GoogleTest is built for libstdc++, so the tests build it from source.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++")
set(FREQRESP_GOOGLETEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from its sources")
