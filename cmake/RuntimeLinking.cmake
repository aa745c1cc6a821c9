# How the program is linked against the compiler's run-time libraries.
#
# The program needs little of the C++ run-time library (on the GNU C library
# nothing at all: see decimal_conversion.cpp; elsewhere the double
# conversion of std::from_chars), yet loading the shared library at start is
# most of the start's work: the dynamic loader maps it and its own
# dependencies, relocates and binds them (immediately, with -z now) and runs
# their initialisers, all before the first byte is read. Scripts that start
# the program once per value or per small sweep pay that every time. Linked
# static, only the few objects the program uses come in (none, and so none
# of their initialisers, on the GNU C library). So the optimized builds of
# the installed program link the C++ run-time library and the compiler's
# support library static, and only the C library shared, as distributions
# want it (a wholly static program does not belong in a Debian package;
# lintian rejects one). Sanitizer builds keep the shared libraries, which
# the sanitizer run-times expect, as do the tests and benchmarks, for which
# start-up does not matter.
#
# FREQRESP_STATIC links the program wholly static, C library included, for
# those who copy one file from one Linux machine to another: it then needs
# nothing on the machine it runs on, and starts faster still. Such a program
# is not for the Debian package.
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

option(FREQRESP_STATIC "Link the program wholly static, the C library included (Linux)" OFF)
# Read by the Linux cross builds' toolchain file (cmake/cross-linux-gnu.cmake).
if(DEFINED freqresp_triple)
    option(FREQRESP_CROSS_STATIC
           "Link every program static, for qemu without the target's libraries (OFF: the program against the target's shared C library, as a package's)"
           ON)
endif()

function(freqresp_runtime_linking target)
    if(MSVC OR APPLE OR WIN32 OR FREQRESP_SANITIZE)
        return()
    endif()
    if(FREQRESP_STATIC)
        target_link_options(${target} PRIVATE -static)
        return()
    endif()
    # The C++ run-time library and, after it, the math library, from their
    # static archives: the library's double conversion sets the rounding
    # mode with fesetround, which the C library keeps in libm, and each
    # shared library the loader maps is work at every start.
    # Everything they define is then in the program, so that --as-needed
    # drops the shared forms that the compiler driver names after them.
    # Only where the toolchain has the static archives (Debian's libc++
    # packages, for one, ship no static libc++).
    set(static_runtime "-Wl,--push-state,-Bstatic,-lstdc++,-lm,--pop-state")
    check_linker_flag(CXX "${static_runtime};-static-libgcc;LINKER:--as-needed"
                      FREQRESP_HAVE_STATIC_RUNTIME)
    # Some C libraries' static libm cannot go with their shared libc (on
    # 32-bit ARM with software floating point its rounding-mode functions
    # read the loader's private _dl_hwcap): there the math library stays
    # shared, part of the same C library package.
    if(FREQRESP_HAVE_STATIC_RUNTIME)
        set(CMAKE_REQUIRED_LINK_OPTIONS -static-libgcc LINKER:--as-needed)
        set(CMAKE_REQUIRED_LIBRARIES "${static_runtime}")
        check_cxx_source_compiles([=[
            #include <cfenv>
            int main() { return std::fesetround(FE_TONEAREST) + std::fegetround(); }]=]
            FREQRESP_HAVE_STATIC_LIBM)
        unset(CMAKE_REQUIRED_LINK_OPTIONS)
        unset(CMAKE_REQUIRED_LIBRARIES)
        if(NOT FREQRESP_HAVE_STATIC_LIBM)
            set(static_runtime "-Wl,--push-state,-Bstatic,-lstdc++,--pop-state")
        endif()
    endif()
    if(FREQRESP_HAVE_STATIC_RUNTIME)
        set(optimized "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
        target_link_options(${target} PRIVATE
                            "$<${optimized}:-static-libgcc;LINKER:--as-needed>")
        # After the program's own libraries, where the linker looks for what
        # they leave undefined.
        target_link_libraries(${target} PRIVATE "$<${optimized}:${static_runtime}>")
    endif()
endfunction()
