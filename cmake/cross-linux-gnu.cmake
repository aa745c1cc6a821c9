# The common part of the Linux cross builds with Debian's cross g++ packages:
# set freqresp_triple, freqresp_debian_architecture (the package's
# architecture, as dpkg names the target) and, where the target cannot run
# here natively, freqresp_emulator before including this file. The programs
# are linked statically, so the emulator needs no target libraries.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${freqresp_triple}-gcc)
set(CMAKE_CXX_COMPILER ${freqresp_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${freqresp_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Without the emulator the programs still build; only their tests need it.
if(freqresp_emulator)
    find_program(FREQRESP_EMULATOR_PROGRAM NAMES ${freqresp_emulator})
    if(FREQRESP_EMULATOR_PROGRAM)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${FREQRESP_EMULATOR_PROGRAM})
    endif()
endif()
