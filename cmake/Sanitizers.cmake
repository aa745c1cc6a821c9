# FREQRESP_SANITIZE: a comma-separated -fsanitize= list applied to every target.
set(FREQRESP_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(FREQRESP_SANITIZE)
    add_compile_options(-fsanitize=${FREQRESP_SANITIZE} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${FREQRESP_SANITIZE})
endif()
