# Sanitizer builds (see CMakePresets.json): NIMBO_SANITIZE names the sanitizers every target is
# built and linked with, NIMBO_BUILD_FUZZ adds the libFuzzer targets of fuzz/ and the coverage
# they steer by. Both need clang.
set(NIMBO_SANITIZE "" CACHE STRING "sanitizers to build with: address,undefined or thread (none when empty)")
option(NIMBO_BUILD_FUZZ "build the libFuzzer targets (clang)" OFF)

# Shared objects are linked with every symbol resolved, except in a sanitizer build, where the
# sanitizer runtime lives in the executable that loads them.
set(NIMBO_NO_UNDEFINED -Wl,--no-undefined)

if(NIMBO_SANITIZE)
    add_compile_options(-fsanitize=${NIMBO_SANITIZE} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${NIMBO_SANITIZE})
    set(NIMBO_NO_UNDEFINED "")
endif()

if(NIMBO_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "the fuzz targets need clang (configure with the asan preset)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
