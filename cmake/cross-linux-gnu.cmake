# The common part of the Linux cross builds with Debian's cross g++ packages:
# set freqresp_triple, freqresp_debian_architecture (the package's
# architecture, as dpkg names the target) and, where the target cannot run
# here natively, freqresp_emulator before including this file.
#
# The programs are linked statically, so that the emulator needs no target
# libraries: right for the tests, wrong for a Debian package, whose program
# takes the target's shared C library as the native one does (lintian
# rejects a static program). FREQRESP_CROSS_STATIC=OFF builds that program
# (the C++ run-time library still static, cmake/RuntimeLinking.cmake); the
# emulator then runs it with the cross C library's folder as its root
# (qemu-user's -L), and freqresp_shared_emulator, where set, is the emulator
# of a target that runs natively only when static.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${freqresp_triple}-gcc)
set(CMAKE_CXX_COMPILER ${freqresp_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${freqresp_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The checks that try_compile makes link as the build does.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FREQRESP_CROSS_STATIC)
if(NOT DEFINED FREQRESP_CROSS_STATIC OR FREQRESP_CROSS_STATIC)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
    set(freqresp_emulator_arguments "")
else()
    if(freqresp_shared_emulator)
        set(freqresp_emulator ${freqresp_shared_emulator})
    endif()
    set(freqresp_emulator_arguments -L ${CMAKE_FIND_ROOT_PATH})
endif()

# Without the emulator the programs still build; only their tests need it.
if(freqresp_emulator)
    find_program(FREQRESP_EMULATOR_PROGRAM NAMES ${freqresp_emulator})
    if(FREQRESP_EMULATOR_PROGRAM)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${FREQRESP_EMULATOR_PROGRAM} ${freqresp_emulator_arguments})
    endif()
endif()
