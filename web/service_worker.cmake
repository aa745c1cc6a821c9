# Writes the served form's service worker with the digest of the files it
# keeps, so that every build whose files differ has a cache of its own.
#
#   cmake -DTEMPLATE=service-worker.js -DOUTPUT=site/service-worker.js
#         -DFILES="index.html;style.css;..." -P service_worker.cmake
cmake_minimum_required(VERSION 3.25)
foreach(name TEMPLATE OUTPUT FILES)
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "service_worker.cmake: -D${name}=... is needed")
    endif()
endforeach()
set(digests "")
foreach(file IN LISTS FILES)
    file(SHA256 ${file} digest)
    string(APPEND digests "${digest}\n")
endforeach()
string(SHA256 PAGE_DIGEST "${digests}")
string(SUBSTRING "${PAGE_DIGEST}" 0 16 PAGE_DIGEST)
configure_file(${TEMPLATE} ${OUTPUT}.partial @ONLY)
file(RENAME ${OUTPUT}.partial ${OUTPUT})
