# Compiler warnings for the project's own targets.
option(FREQRESP_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(freqresp_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wsign-conversion)
    if(FREQRESP_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
