# Compiler warnings for the project's own targets: level 4 for compilers that
# take MSVC's options (cl, clang-cl), the -W set for GCC and Clang, and the
# defaults for any other compiler, which may not know these flags.
option(FREQRESP_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(freqresp_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
        if(FREQRESP_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                                 -Wsign-conversion)
        if(FREQRESP_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()
