# Tests of the Windows build only (included by tests/CMakeLists.txt). The unit and host tests above run
# under Wine as they are; these check the shipped DLL itself and compare the sound with the Linux build.

set(K27_VST3_DLL "${CMAKE_BINARY_DIR}/K27Compressor_artefacts/$<CONFIG>/VST3/K27 Compressor.vst3/Contents/x86_64-win/K27 Compressor.vst3")

# The DLL needs nothing but Windows' own DLLs (no compiler runtime, no zlib, libpng or libjpeg DLL) and
# exports the VST3 module entry points only.
add_test(NAME WindowsDll.ImportsOnlySystemDllsAndExportsOnlyTheEntryPoints
         COMMAND "${CMAKE_COMMAND}" -DOBJDUMP=${CMAKE_OBJDUMP} "-DDLL=${K27_VST3_DLL}"
                 -P "${CMAKE_CURRENT_SOURCE_DIR}/CheckWindowsDll.cmake")

# The AVX2 table's object (vector maths and chain stages) holds no aligned vector move: Win64 aligns the
# stack to 16 bytes only, so an aligned 32-byte spill would fault there.
add_test(NAME WindowsDll.Avx2ObjectsUseOnlyUnalignedVectorMoves
         COMMAND "${CMAKE_COMMAND}" -DOBJDUMP=${CMAKE_OBJDUMP} "-DOBJECTS=$<TARGET_OBJECTS:K27SimdKernelsAvx2>"
                 -P "${CMAKE_CURRENT_SOURCE_DIR}/CheckUnalignedVectorMoves.cmake")

# The same sound as the Linux build: the benchmark's output hashes, on the AVX2 path (where the
# processor has it) and on the SSE2 path, equal those of the Linux benchmark given by K27_LINUX_BENCHMARK.
set(K27_LINUX_BENCHMARK "" CACHE FILEPATH "The Linux build's k27_benchmark, to compare the sound with")
if(K27_LINUX_BENCHMARK AND TARGET k27_benchmark)
    add_test(NAME SameSound.BenchmarkHashesEqualTheLinuxBuild
             COMMAND "${CMAKE_COMMAND}" "-DLINUX_BENCHMARK=${K27_LINUX_BENCHMARK}"
                     "-DWINDOWS_BENCHMARK=${K27_WINE_RUNNER};$<TARGET_FILE:k27_benchmark>"
                     -P "${CMAKE_CURRENT_SOURCE_DIR}/CompareBenchmarkHashes.cmake")
    # And for every argument, not only those the benchmark's signals reach: the hashes of the benchmark's
    # maths sweep over each function the chain calls (the one-pole coefficients' exponential, the vector
    # maths), on both paths.
    add_test(NAME SameSound.MathsSweepEqualsTheLinuxBuild
             COMMAND "${CMAKE_COMMAND}" "-DLINUX_BENCHMARK=${K27_LINUX_BENCHMARK}"
                     "-DWINDOWS_BENCHMARK=${K27_WINE_RUNNER};$<TARGET_FILE:k27_benchmark>" -DSWEEP=ON
                     -P "${CMAKE_CURRENT_SOURCE_DIR}/CompareBenchmarkHashes.cmake")
endif()
