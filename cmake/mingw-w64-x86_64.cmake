# Cross build for 64-bit Windows with the MinGW-w64 toolchain (Debian's
# g++-mingw-w64-x86-64), whose long double is the x87 80-bit format. Tests run
# through Wine (Debian's wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no MinGW runtime DLLs needed on the Windows machine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(FREQRESP_WINE NAMES wine wine64 wine-stable)
if(FREQRESP_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${FREQRESP_WINE})
endif()
