# The signal chain's per-instruction-set code: engine/dsp/simd/SimdKernels<instruction set>.cpp, each
# one table of the vector maths and the chain's element-wise stages (the plug-in picks one by a check
# of the processor as it loads).
#
# Every build assumes no floating-point trap (the chain never enables one), so that the compiler may
# work out both sides of a choice and select, which lets every stage run several samples at a time;
# it changes no result.
#
#   k27_add_simd_kernels(<instruction set> [FLAGS <compile flags>...] [ALLOWED <regex>])
#
# Without FLAGS, the table is built with the plug-in's own flags (baseline x86-64). With FLAGS, it is
# built for its instruction set alone, in an object of its own that is always optimised: unoptimised,
# the object would keep out-of-line copies of the libraries' plain inline functions (constants, bit
# casts), which the linker may then pick for the baseline code as well. A test then checks, in every
# build type, that the object defines no global symbol but those ALLOWED matches (demangled), and its
# symbols stay inside the plug-in (hidden visibility). Such objects also get K27_WIDE_VECTOR_OPTIONS, the
# platform's options for vectors wider than its stack alignment (K27Windows.cmake).
function(k27_add_simd_kernels instructionSet)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "ALLOWED" "FLAGS")
    set(source "${PROJECT_SOURCE_DIR}/engine/dsp/simd/SimdKernels${instructionSet}.cpp")
    if(NOT ARG_FLAGS)
        target_sources(K27Compressor PRIVATE "${source}")
        set_source_files_properties("${source}" PROPERTIES COMPILE_OPTIONS "${K27_WARNINGS};-fno-trapping-math")
        return()
    endif()

    set(target K27SimdKernels${instructionSet})
    add_library(${target} OBJECT "${source}")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
                                               CXX_VISIBILITY_PRESET hidden
                                               VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_include_directories(${target} SYSTEM PRIVATE ${K27_XSIMD_INCLUDE_DIR})
    target_compile_options(${target} PRIVATE ${K27_WARNINGS} ${ARG_FLAGS} ${K27_WIDE_VECTOR_OPTIONS}
                                             -fno-trapping-math $<$<CONFIG:Debug>:-O2>)
    target_sources(K27Compressor PRIVATE $<TARGET_OBJECTS:${target}>)

    if(K27_BUILD_TESTS)
        add_test(NAME SimdKernels.${instructionSet}ObjectDefinesOnlyItsOwnCode
                 COMMAND "${CMAKE_COMMAND}" -DNM=${CMAKE_NM} "-DOBJECTS=$<TARGET_OBJECTS:${target}>"
                         "-DALLOWED=${ARG_ALLOWED}" -P "${PROJECT_SOURCE_DIR}/cmake/K27CheckIsolatedObject.cmake")
    endif()
endfunction()

# The test hooks on the tables (which maths path and which build of the stages the chain uses, and the
# standard library's maths as a scalar reference): linked into the tests and tools, never into the plug-in.
if(K27_BUILD_TESTS OR K27_BUILD_TOOLS)
    add_library(K27SimdPaths STATIC "${PROJECT_SOURCE_DIR}/tests/support/SimdPaths.cpp")
    target_include_directories(K27SimdPaths PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(K27SimdPaths PUBLIC K27Engine)
    target_compile_options(K27SimdPaths PRIVATE ${K27_WARNINGS})
endif()
