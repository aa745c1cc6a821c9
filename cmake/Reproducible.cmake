# The same bytes from the same sources, wherever they are built: nothing of
# the folders they are built in goes into the objects (the file names of
# assert and of debug information are written relative to the sources and
# the build folder), and on Windows the linker writes no time stamp into
# the program's header. The packages' time stamps come from
# SOURCE_DATE_EPOCH (cpack's Debian packages; scripts/release sets it to
# the last commit's date).
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

if(MSVC)
    return()
endif()

# Of several maps that match, the compiler takes the last: the build folder,
# which may lie inside the sources, after them.
set(freqresp_prefix_maps
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
check_cxx_compiler_flag("${freqresp_prefix_maps}" FREQRESP_HAVE_FILE_PREFIX_MAP)
if(FREQRESP_HAVE_FILE_PREFIX_MAP)
    add_compile_options(${freqresp_prefix_maps})
endif()

if(WIN32)
    check_linker_flag(CXX "LINKER:--no-insert-timestamp" FREQRESP_HAVE_NO_INSERT_TIMESTAMP)
    if(FREQRESP_HAVE_NO_INSERT_TIMESTAMP)
        add_link_options(LINKER:--no-insert-timestamp)
    endif()
endif()
