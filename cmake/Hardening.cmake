# Hardening, as distributions build their packages: a read-only relocation
# table bound at start (-z relro, -z now) in every build, and in the optimized
# ones checked buffer and read/write calls (_FORTIFY_SOURCE=2, which needs the
# optimizer; sanitizer builds go without, since the sanitizers check those
# calls themselves). Each is used only where the toolchain takes it.
if(MSVC)
    return()  # neither applies to its compiler and linker
endif()
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

set(freqresp_optimized_configs Release,RelWithDebInfo,MinSizeRel)

if(NOT FREQRESP_SANITIZE)
    # Builds and links a fortified call, so a C library without the checked
    # functions (no __memcpy_chk and the like) says no here, not at link time.
    set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2")
    check_cxx_source_compiles([=[
        #include <cstring>
        int main(int argc, char** argv) {
            char buffer[8];
            std::memcpy(buffer, argv[0], static_cast<unsigned>(argc) % sizeof buffer);
            return buffer[0];
        }]=] FREQRESP_HAVE_FORTIFY_SOURCE)
    unset(CMAKE_REQUIRED_FLAGS)
    if(FREQRESP_HAVE_FORTIFY_SOURCE)
        # -U first: some compilers define it themselves, and a second
        # definition would be a warning (an error with -Werror).
        add_compile_options(
            "$<$<CONFIG:${freqresp_optimized_configs}>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()
endif()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" FREQRESP_HAVE_RELRO_NOW)
if(FREQRESP_HAVE_RELRO_NOW)
    add_link_options(LINKER:-z,relro,-z,now)
endif()
