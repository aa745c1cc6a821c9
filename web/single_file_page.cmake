# Makes the single-file page from the served one (PAGE_DIR, the site folder
# with its bundled scripts): index.html with its style sheet and main script
# put inline, the worker's script and the module (in
# base64) embedded as data blocks, and a Content-Security-Policy that allows
# exactly the inline script and style by their SHA-256 hashes, the worker
# from a blob: URL and the module's compilation. Nothing is fetched, so the
# file works when opened from disk.
#
#   cmake -DPAGE_DIR=site -DMODULE=freqresp_module.wasm -DOUTPUT=freqresp.html
#         -P single_file_page.cmake
cmake_minimum_required(VERSION 3.25)

foreach(name PAGE_DIR MODULE OUTPUT)
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "single_file_page.cmake: -D${name}=... is needed")
    endif()
endforeach()

set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")

# base64 of bytes given as lowercase hex digits (as file(READ ... HEX) gives
# them). Each three hex digits (12 bits) are two base64 digits, looked up in
# a table of all 4096 of them; the one or two bytes that end a text short of
# a whole group of three are padded with "=" as base64 wants.
function(base64_of_hex hex out)
    set(digits 0 1 2 3 4 5 6 7 8 9 a b c d e f)
    set(value 0)
    foreach(a IN LISTS digits)
        foreach(b IN LISTS digits)
            foreach(c IN LISTS digits)
                math(EXPR high "${value} >> 6")
                math(EXPR low "${value} & 63")
                string(SUBSTRING "${alphabet}" ${high} 1 first)
                string(SUBSTRING "${alphabet}" ${low} 1 second)
                set(b64_${a}${b}${c} "${first}${second}")
                math(EXPR value "${value} + 1")
            endforeach()
        endforeach()
    endforeach()
    string(LENGTH "${hex}" size)
    math(EXPR whole "${size} / 6 * 6")
    math(EXPR rest "${size} - ${whole}")
    string(SUBSTRING "${hex}" 0 ${whole} body)
    string(SUBSTRING "${hex}" ${whole} ${rest} tail)
    string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f])" "\\1;" groups "${body}")
    set(text "")
    foreach(group IN LISTS groups)
        string(APPEND text "${b64_${group}}")
    endforeach()
    if(rest EQUAL 2)  # one byte: 8 bits, two digits and "=="
        string(APPEND text "${b64_${tail}0}==")
    elseif(rest EQUAL 4)  # two bytes: 16 bits, three digits and "="
        string(SUBSTRING "${tail}" 0 3 head)
        string(SUBSTRING "${tail}" 3 1 last)
        string(SUBSTRING "${b64_${last}00}" 0 1 third)
        string(APPEND text "${b64_${head}}${third}=")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# 'sha256-...' for a text, as a Content-Security-Policy source.
function(csp_hash text out)
    string(SHA256 digest "${text}")
    string(TOLOWER "${digest}" digest)
    base64_of_hex("${digest}" encoded)
    set(${out} "'sha256-${encoded}'" PARENT_SCOPE)
endfunction()

# Text that goes inside a <script> or <style> element must not end it early
# (or start a comment that could swallow its end).
function(check_embeddable name text)
    string(TOLOWER "${text}" lower)
    foreach(bad "</script" "</style" "<!--")
        string(FIND "${lower}" "${bad}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${name} holds \"${bad}\", which cannot stand inline")
        endif()
    endforeach()
endfunction()

file(READ ${PAGE_DIR}/index.html page)
file(READ ${PAGE_DIR}/style.css style)
file(READ ${PAGE_DIR}/main.js script)
file(READ ${PAGE_DIR}/worker.js worker)
file(READ ${MODULE} module HEX)
foreach(part style script worker)
    check_embeddable(${part} "${${part}}")
endforeach()
base64_of_hex("${module}" module_base64)
csp_hash("${script}" script_hash)
csp_hash("${style}" style_hash)

# Each replaced piece must be in index.html exactly once, so that a change
# there cannot leave the single file quietly fetching something.
function(replace_once from to)
    string(FIND "${page}" "${from}" first)
    string(FIND "${page}" "${from}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "index.html: expected \"${from}\" once")
    endif()
    string(REPLACE "${from}" "${to}" replaced "${page}")
    set(page "${replaced}" PARENT_SCOPE)
endfunction()

set(policy "default-src 'none'; script-src ${script_hash} 'wasm-unsafe-eval'; style-src ${style_hash}; worker-src blob:; img-src data:; base-uri 'none'; form-action 'none'")
string(REGEX MATCH "<meta http-equiv=\"Content-Security-Policy\" content=\"[^\"]*\">" served_policy "${page}")
if(served_policy STREQUAL "")
    message(FATAL_ERROR "index.html: no Content-Security-Policy meta element")
endif()
replace_once("${served_policy}"
             "<meta http-equiv=\"Content-Security-Policy\" content=\"${policy}\">")
# The manifest and the service worker are the served form's: a file
# opened from disk can have neither.
replace_once("<link rel=\"manifest\" href=\"manifest.webmanifest\">\n" "")
replace_once("<link rel=\"stylesheet\" href=\"style.css\">" "<style>${style}</style>")
replace_once("<script src=\"main.js\"></script>"
             "<script type=\"text/plain\" id=\"worker-source\">${worker}</script>\n<script type=\"application/octet-stream\" id=\"module-base64\">${module_base64}</script>\n<script>${script}</script>")

file(WRITE ${OUTPUT}.partial "${page}")
file(RENAME ${OUTPUT}.partial ${OUTPUT})
