# Read by cpack as it makes each package (CPACK_PROJECT_CONFIG_FILE): a
# binary package carries the single-file page, which the installation copies
# from where it is made at that time, so without the page no package is made.
# The build's FREQRESP_PACKAGE_PAGE=OFF leaves the page out and lets this
# pass; so does cpack -D CPACK_FREQRESP_PAGE_REQUIRED=OFF, for one package
# without insisting (the page still goes in where it is made).
if(CPACK_FREQRESP_PAGE_REQUIRED AND NOT CPACK_SOURCE_INSTALLED_DIRECTORIES
   AND NOT EXISTS "${CPACK_FREQRESP_PAGE}")
    message(FATAL_ERROR
        "The package would lack the single-file page: there is none at\n"
        "  ${CPACK_FREQRESP_PAGE}\n"
        "Make it with\n"
        "  ${CPACK_FREQRESP_PAGE_COMMAND}\n"
        "and run cpack again (this build needs no new configuration), or "
        "configure this build with -DFREQRESP_PACKAGE_PAGE=OFF to leave the "
        "page out of its packages.")
endif()

# A cross-built program linked against the shared C library: the package
# depends on the C library (libc6) of at least the highest GLIBC_x.y version
# among those the program's references name (its version needs, as readelf
# shows them), the version that has every symbol it takes. The C library's
# own libraries (libc, libm, the loader) are that package's; any other
# shared library would need a dependency of its own, so it stops cpack.
if(CPACK_FREQRESP_PROGRAM_NAME AND CPACK_GENERATOR STREQUAL "DEB")
    file(READ "${CPACK_FREQRESP_PROGRAM_NAME}" program)
    execute_process(COMMAND "${CPACK_FREQRESP_READELF}" -W --dynamic --version-info "${program}"
                    OUTPUT_VARIABLE elf RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${CPACK_FREQRESP_READELF} could not read ${program}")
    endif()
    string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" needed "${elf}")
    foreach(entry IN LISTS needed)
        string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" library "${entry}")
        if(NOT library MATCHES "^(libc\\.so\\.6|libm\\.so\\.6|ld[-.].*\\.so.*)$")
            message(FATAL_ERROR "${program} needs ${library}, for which the package names no dependency")
        endif()
    endforeach()
    if(NOT needed)
        message(FATAL_ERROR "${program} needs no shared library: not linked against the shared C library")
    endif()
    string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" versions "${elf}")
    set(highest "")
    foreach(version IN LISTS versions)
        string(REPLACE "Name: GLIBC_" "" version "${version}")
        if(highest STREQUAL "" OR version VERSION_GREATER highest)
            set(highest "${version}")
        endif()
    endforeach()
    if(highest STREQUAL "")
        message(FATAL_ERROR "${program} names no GLIBC version of the C library")
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${highest})")
endif()
