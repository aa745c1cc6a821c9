# Installation and packages: a .deb on Linux, a .zip on Windows.
#
# Besides the program, an installation holds the licence and, outside
# Windows, the gzipped manual page and, in the documentation folder, the
# licence in Debian's machine-readable copyright format and the changelog
# made from NEWS, both as a Debian package has them.
include(GNUInstallDirs)

# The packages' maintainer: the cache's, else the environment's
# FREQRESP_MAINTAINER when this build is first configured, else the project's.
set(freqresp_maintainer "The freqresp developers <freqresp@example.org>")
if(DEFINED ENV{FREQRESP_MAINTAINER} AND NOT "$ENV{FREQRESP_MAINTAINER}" STREQUAL "")
    set(freqresp_maintainer "$ENV{FREQRESP_MAINTAINER}")
endif()
set(FREQRESP_MAINTAINER "${freqresp_maintainer}"
    CACHE STRING "Who maintains the packages, as \"Name <address>\"")

# The manual page names the version it documents: the project's.
file(STRINGS ${PROJECT_SOURCE_DIR}/docs/freqresp.1 manual_title REGEX "^\\.TH ")
if(NOT manual_title MATCHES "\"${PROJECT_NAME} ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "docs/freqresp.1: its title line (${manual_title}) does not name "
                        "\"${PROJECT_NAME} ${PROJECT_VERSION}\", the project's version")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/freqresp.1)

install(TARGETS freqresp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The single-file page, made by the WebAssembly build (the page preset): in
# share/freqresp on Linux, beside the program's folder in the Windows zip.
# Whether it is there is asked when installing and packaging, not here, as
# this build is often configured before the page is made. An installation
# copies it where it is made; a package must carry it: cpack stops where it
# is not made (cmake/CPackProjectConfig.cmake), unless FREQRESP_PACKAGE_PAGE
# is OFF, which leaves it out of the installation and the packages.
set(FREQRESP_PAGE "" CACHE FILEPATH
    "The single-file page to install (empty: build/page/freqresp.html, as the page preset makes it)")
option(FREQRESP_PACKAGE_PAGE
       "Install the single-file page, and make no package without it (OFF: leave it out)" ON)
set(FREQRESP_PAGE_FILE "${FREQRESP_PAGE}")
if(FREQRESP_PAGE_FILE STREQUAL "")
    set(FREQRESP_PAGE_FILE ${PROJECT_SOURCE_DIR}/build/page/freqresp.html)
endif()
set(page_command "cmake --workflow --preset page")
if(FREQRESP_PACKAGE_PAGE)
    if(EXISTS "${FREQRESP_PAGE_FILE}")
        message(STATUS "The packages carry the page ${FREQRESP_PAGE_FILE}")
    else()
        message(STATUS "The packages carry the page ${FREQRESP_PAGE_FILE}, "
                       "not made yet (${page_command} makes it)")
    endif()
    if(WIN32)
        set(page_destination "\${CMAKE_INSTALL_PREFIX}")
        set(page_lintian "")
    else()
        set(page_destination "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/freqresp")
        # lintian takes any .html outside the documentation folder for
        # documentation; this one is the program for a browser, and stays
        # where the package's documentation (which systems may leave out)
        # is not. The override goes in only with the page: lintian flags an
        # override that matches nothing.
        set(overrides ${CMAKE_CURRENT_BINARY_DIR}/lintian/freqresp)
        file(CONFIGURE OUTPUT ${overrides} @ONLY CONTENT
"# The page is the program itself, for a browser, not documentation.
freqresp: package-contains-documentation-outside-usr-share-doc [usr/share/freqresp/freqresp.html]
")
        set(page_lintian "
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides\"
         TYPE FILE FILES \"${overrides}\")")
    endif()
    # file(INSTALL ... TYPE FILE RENAME ... FILES ...) is what install(FILES)
    # itself writes into the installation script.
    set(page_script ${CMAKE_CURRENT_BINARY_DIR}/install_page.cmake)
    file(CONFIGURE OUTPUT ${page_script} @ONLY CONTENT [[
# Installs the single-file page as it is when installing, where it is made.
set(page "@FREQRESP_PAGE_FILE@")
if(EXISTS "${page}")
    file(INSTALL DESTINATION "@page_destination@" TYPE FILE
         RENAME freqresp.html FILES "${page}")@page_lintian@
else()
    message(STATUS "No page to install: ${page} is not made (@page_command@ makes it)")
endif()
]])
    install(SCRIPT ${page_script})
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)
set(CPACK_FREQRESP_PAGE "${FREQRESP_PAGE_FILE}")
set(CPACK_FREQRESP_PAGE_REQUIRED ${FREQRESP_PACKAGE_PAGE})
set(CPACK_FREQRESP_PAGE_COMMAND "${page_command}")

if(WIN32)
    # The zip is for a Windows user who unpacks it: a README written for
    # them (docs/README-windows.txt), the example sweep and its output, the
    # release notes and the licence, each with CR LF line ends, as Windows
    # tools write text. The README names the page only where the
    # installation holds it: one README for each case, the one to install
    # chosen as the page is (where it is made, when installing).
    set(windows_docs ${CMAKE_CURRENT_BINARY_DIR}/windows)
    # configure_file writes them with CR LF (NEWLINE_STYLE); @ONLY must then
    # find nothing to replace in them.
    function(freqresp_copy_crlf source target)
        file(READ ${source} text)
        if(text MATCHES "@[A-Za-z0-9_]+@")
            message(FATAL_ERROR "${source} holds an @NAME@ that configure_file would replace")
        endif()
        configure_file(${source} ${target} @ONLY NEWLINE_STYLE CRLF)
    endfunction()
    function(freqresp_write_crlf path text)
        file(WRITE ${path}.lf "${text}")
        freqresp_copy_crlf(${path}.lf ${path})
    endfunction()
    file(READ ${PROJECT_SOURCE_DIR}/docs/README-windows.txt readme_template)
    set(readme_page_entry "")
    set(readme_page_section "")
    string(CONFIGURE "${readme_template}" text @ONLY)
    freqresp_write_crlf(${windows_docs}/README.txt "${text}")
    set(readme_page_entry "  freqresp.html        the same program as a page for a web browser\n")
    string(CONCAT readme_page_section
           "The page\n--------\n\n"
           "freqresp.html, beside this file, is the same program in a web browser, with\n"
           "the same output: open it (double-click), type or paste frequencies, and\n"
           "copy or download the table. It needs no network and no installation.\n\n\n")
    string(CONFIGURE "${readme_template}" text @ONLY)
    freqresp_write_crlf(${windows_docs}/with-page/README.txt "${text}")
    foreach(source LICENSE NEWS examples/sweep.txt examples/sweep.out)
        string(REGEX REPLACE "^(LICENSE|NEWS)$" "\\1.txt" name ${source})
        freqresp_copy_crlf(${PROJECT_SOURCE_DIR}/${source} ${windows_docs}/${name})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/docs/README-windows.txt)
    set(readme_with_page ${windows_docs}/README.txt)
    if(FREQRESP_PACKAGE_PAGE)
        set(readme_with_page ${windows_docs}/with-page/README.txt)
    endif()
    install(CODE "
        set(readme \"${windows_docs}/README.txt\")
        if(EXISTS \"${FREQRESP_PAGE_FILE}\")
            set(readme \"${readme_with_page}\")
        endif()
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}\" TYPE FILE FILES \"\${readme}\")")
    install(FILES ${windows_docs}/NEWS.txt ${windows_docs}/LICENSE.txt DESTINATION .)
    install(FILES ${windows_docs}/examples/sweep.txt ${windows_docs}/examples/sweep.out
            DESTINATION examples)
else()
    find_program(FREQRESP_GZIP gzip REQUIRED)
    set(doc_dir ${CMAKE_CURRENT_BINARY_DIR}/doc)

    # The licence text after its copyright line, as a copyright file's
    # License paragraph wants it: each line indented by one space, empty
    # lines as " .".
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
    if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
        message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEAR HOLDER\" before the terms")
    endif()
    set(licence_holder "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" licence_terms)
    string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
    string(REPLACE "\n" "\n " licence_terms " ${licence_terms}")
    file(CONFIGURE OUTPUT ${doc_dir}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@
Upstream-Contact: @FREQRESP_MAINTAINER@

Files: *
Copyright: @licence_holder@
License: Expat
@licence_terms@
")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

    # Both compressed files with -9n: no name or time stamp inside, so the
    # same sources give the same bytes.
    add_custom_command(
        OUTPUT ${doc_dir}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS -DOUTPUT=${doc_dir}/changelog
                -DPACKAGE=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION}
                -DMAINTAINER=${FREQRESP_MAINTAINER}
                -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
        COMMAND ${FREQRESP_GZIP} -9nf ${doc_dir}/changelog
        DEPENDS ${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
        COMMENT "Making the changelog from NEWS"
        VERBATIM)
    add_custom_command(
        OUTPUT ${doc_dir}/freqresp.1.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/freqresp.1 ${doc_dir}/freqresp.1
        COMMAND ${FREQRESP_GZIP} -9nf ${doc_dir}/freqresp.1
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/freqresp.1
        COMMENT "Compressing the manual page"
        VERBATIM)
    add_custom_target(freqresp_docs ALL DEPENDS ${doc_dir}/changelog.gz ${doc_dir}/freqresp.1.gz)

    install(FILES ${doc_dir}/freqresp.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

    # A stripped installation (cmake --install --strip, and every package)
    # also drops the compiler's .comment and the .note section, as Debian's
    # own packages do.
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP AND NOT \"${CMAKE_STRIP}\" STREQUAL \"\")
            execute_process(
                COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:freqresp>\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endif()

# The command that runs this build's program here (qemu-user with the
# target's libraries for a cross build; empty where it runs natively), for
# the release's check of each package's program.
string(JOIN " " freqresp_run_command ${CMAKE_CROSSCOMPILING_EMULATOR})
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/run_command.txt CONTENT "${freqresp_run_command}\n")

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The freqresp developers")
set(CPACK_PACKAGE_CONTACT "${FREQRESP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "frequency response table of a fixed RLC voltage divider")
set(CPACK_PACKAGE_DESCRIPTION
    "freqresp reads frequencies in kilohertz from standard input and prints, for
each, three lines: the squared magnitudes of the numerator and of the
denominator of the transfer function of one fixed RLC voltage divider, and
its gain. Every number has six significant digits, correctly rounded from
the 80-bit extended-precision value, and the text is the same on every
platform.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
    # Everything inside one folder named as the zip, so that unpacking it
    # where other files lie makes freqresp-VERSION-windows-x86_64\ and no more.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x86_64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FREQRESP_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION science)
    if(CMAKE_CROSSCOMPILING)
        # CPack would label the package with the build machine's architecture;
        # name the target's, as its toolchain file gives it (the processor
        # name does not tell the two 32-bit ARM ABIs apart).
        if(freqresp_debian_architecture)
            set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${freqresp_debian_architecture})
        else()
            message(WARNING "no Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}; "
                            "cpack will label the package with the build machine's")
        endif()
        # dpkg-shlibdeps knows only the libraries installed for this machine's
        # architectures, not the cross C library. A static program depends on
        # nothing; one linked against the shared C library depends on the
        # version of it that the program asks for, read from the program
        # when it is packaged (cmake/CPackProjectConfig.cmake).
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
        if(DEFINED FREQRESP_CROSS_STATIC AND NOT FREQRESP_CROSS_STATIC)
            set(CPACK_FREQRESP_READELF "${CMAKE_READELF}")
            if(NOT CPACK_FREQRESP_READELF)
                find_program(FREQRESP_READELF readelf REQUIRED)
                set(CPACK_FREQRESP_READELF "${FREQRESP_READELF}")
            endif()
            set(CPACK_FREQRESP_PROGRAM_NAME ${CMAKE_CURRENT_BINARY_DIR}/program_path.txt)
            file(GENERATE OUTPUT ${CPACK_FREQRESP_PROGRAM_NAME} CONTENT "$<TARGET_FILE:freqresp>")
        endif()
    else()
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    endif()
endif()
include(CPack)
