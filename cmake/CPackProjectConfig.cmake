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
