# WebAssembly with the WASI system interface, from Debian's clang-16 and
# lld-16 with wasi-libc and libc++/libc++abi for wasm32 (their headers in
# /usr/include/wasm32-wasi, their libraries in /usr/lib/wasm32-wasi, where
# clang looks for the wasm32-wasi target by itself). long double is binary128
# there, so the evaluation uses the software extended type. The programs run
# under Node.js through scripts/wasi-run.
#
# No --sysroot=/usr: with it clang also searches /usr/include/c++/v1, the
# host's libc++ headers, ahead of the C headers, and their include guards hide
# the target's <stddef.h>.
set(CMAKE_SYSTEM_NAME WASI)  # see Platform/WASI.cmake beside this file
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(freqresp_wasi_target wasm32-wasi)

set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET ${freqresp_wasi_target})
set(CMAKE_CXX_COMPILER_TARGET ${freqresp_wasi_target})
set(CMAKE_AR llvm-ar-16 CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB llvm-ranlib-16 CACHE FILEPATH "Archive indexer")
# wasm-ld from lld-16; clang finds it by the name wasm-ld.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld")
# No exceptions in wasm32 libc++ (it is built without them), and no threads.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The launcher runs a WASI program under Node.js, as a process of this
# machine: its arguments, environment, standard streams and exit status.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wasi-run)
cmake_path(NORMAL_PATH CMAKE_CROSSCOMPILING_EMULATOR)

# wasm-ld takes -z relro and -z now with a warning only, and wasi-libc has no
# checked (fortified) functions: neither hardening applies to a WebAssembly
# module, whose code and tables are not in its memory anyway.
set(FREQRESP_HAVE_RELRO_NOW OFF CACHE BOOL "The linker takes -z relro -z now")
set(FREQRESP_HAVE_FORTIFY_SOURCE OFF CACHE BOOL "The C library has checked functions")
