# The compile and link flags of the fuzz build (included by the top-level CMakeLists.txt with K27_FUZZ):
# libFuzzer's coverage, AddressSanitizer and UndefinedBehaviorSanitizer on everything compiled, the
# plug-in's code and JUCE's included, with the framework's assertions on and turned into crashes, so that
# the fuzzer reports any assertion an input reaches as well.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz targets need clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()

add_compile_options(-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
                    -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)
# _DEBUG turns on JUCE's assertions (whatever the build type); each one that fires stops the run.
add_compile_definitions(_DEBUG=1 "JUCE_LOG_CURRENT_ASSERTION=__builtin_trap()" JUCE_USE_CURL=0
                        JUCE_STRICT_REFCOUNTEDPOINTER=1)
