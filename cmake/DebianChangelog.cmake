# Writes a Debian changelog for a native package from the release notes:
#
#   cmake -DNEWS=NEWS -DOUTPUT=changelog -DPACKAGE=freqresp -DVERSION=1.0.0
#         "-DMAINTAINER=Name <address>" -P DebianChangelog.cmake
#
# NEWS holds one block per release, newest first, each opened by a line
# "Version X.Y.Z, YYYY-MM-DD" and followed by its "  * " items; lines before
# the first such line are a preamble and are left out. Every release becomes
# one changelog entry signed by MAINTAINER at midnight UTC of its date. The
# newest release must be VERSION, so the package and its changelog agree.
cmake_minimum_required(VERSION 3.25)

foreach(name NEWS OUTPUT PACKAGE VERSION MAINTAINER)
    if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
        message(FATAL_ERROR "DebianChangelog.cmake: ${name} is not set")
    endif()
endforeach()

# The RFC 5322 date Debian wants, e.g. "Sun, 20 Dec 2026 00:00:00 +0000".
function(rfc5322_date iso result)
    if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "${NEWS}: not a date (YYYY-MM-DD): ${iso}")
    endif()
    math(EXPR y "${CMAKE_MATCH_1}")
    math(EXPR m "1${CMAKE_MATCH_2} - 100")
    math(EXPR d "1${CMAKE_MATCH_3} - 100")
    if(m LESS 1 OR m GREATER 12 OR d LESS 1 OR d GREATER 31)
        message(FATAL_ERROR "${NEWS}: not a date (YYYY-MM-DD): ${iso}")
    endif()
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    math(EXPR month_index "${m} - 1")
    list(GET months ${month_index} month)
    # Zeller's congruence: 0 is Saturday.
    if(m LESS 3)
        math(EXPR m "${m} + 12")
        math(EXPR y "${y} - 1")
    endif()
    math(EXPR h "(${d} + 13 * (${m} + 1) / 5 + ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400) % 7")
    set(days Sat Sun Mon Tue Wed Thu Fri)
    list(GET days ${h} day)
    set(${result} "${day}, ${CMAKE_MATCH_3} ${month} ${CMAKE_MATCH_1} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

file(READ "${NEWS}" text)
# One list element per line; a semicolon in the notes must not split a line.
string(REPLACE ";" "@semicolon@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(out "")
set(body "")
set(trailer "")
set(newest "")
foreach(line IN LISTS lines)
    string(REPLACE "@semicolon@" ";" line "${line}")
    string(REGEX REPLACE "[ \t\r]+$" "" line "${line}")
    if(line MATCHES "^Version ([^ ,]+), (.*)$")
        if(NOT trailer STREQUAL "")
            string(STRIP "${body}" body)
            string(APPEND out "  ${body}\n\n${trailer}\n\n")
        endif()
        set(version "${CMAKE_MATCH_1}")
        rfc5322_date("${CMAKE_MATCH_2}" date)
        if(newest STREQUAL "")
            set(newest "${version}")
        endif()
        string(APPEND out "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
        set(body "")
        set(trailer " -- ${MAINTAINER}  ${date}")
    elseif(NOT trailer STREQUAL "")
        string(APPEND body "${line}\n")
    endif()
endforeach()
if(trailer STREQUAL "")
    message(FATAL_ERROR "${NEWS}: no line \"Version X.Y.Z, YYYY-MM-DD\"")
endif()
string(STRIP "${body}" body)
string(APPEND out "  ${body}\n\n${trailer}\n")
if(NOT newest STREQUAL VERSION)
    message(FATAL_ERROR "${NEWS}: the newest release is ${newest}, but the project is ${VERSION}")
endif()
file(WRITE "${OUTPUT}" "${out}")
