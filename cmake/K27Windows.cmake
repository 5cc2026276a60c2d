# Windows x64 build (cross-compiled with MinGW-w64, see MinGW-w64-x86_64.cmake): what differs from Linux.
#
# The plug-in must need nothing beyond Windows' own DLLs: the compiler's runtime (libgcc, libstdc++,
# winpthread) and zlib are linked statically, and so are libpng and libjpeg, which the framework uses
# for its image decoders but which Debian's framework package does not carry for Windows. Those two are
# built from Debian's sources by tools/windows-deps.sh into K27_WINDOWS_DEPS.

set(K27_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/windows-deps" CACHE PATH
    "Prefix holding static Windows builds of libpng and libjpeg (tools/windows-deps.sh)")
if(NOT EXISTS "${K27_WINDOWS_DEPS}/lib/libpng16.a" OR NOT EXISTS "${K27_WINDOWS_DEPS}/lib/libjpeg.a")
    message(FATAL_ERROR "No static libpng/libjpeg in ${K27_WINDOWS_DEPS}: run tools/windows-deps.sh <prefix> "
                        "and pass -DK27_WINDOWS_DEPS=<prefix> (tools/k27.sh windows does both)")
endif()

# "-static" makes every library the linker looks up by name (the runtime's, zlib's) the static one;
# the Windows system libraries stay import libraries, as MinGW ships them only as such.
add_link_options(-static)
# The shipped DLL carries no symbol table (about a third of its size); the module exports stay.
add_link_options($<$<CONFIG:Release>:-s>)
include_directories(SYSTEM "${K27_WINDOWS_DEPS}/include")
link_libraries("${K27_WINDOWS_DEPS}/lib/libpng16.a" "${K27_WINDOWS_DEPS}/lib/libjpeg.a")

# Unicode Win32 calls throughout (the framework sets these for its own code as well).
add_compile_definitions(UNICODE _UNICODE)

# Win64 keeps the stack aligned to 16 bytes only, and GCC cannot realign it for a 32-byte AVX spill: an
# aligned move to such a slot would fault. The assembler writes every vector move of the objects built
# for a wider instruction set (k27_add_simd_kernels) as its unaligned form, which costs nothing on
# aligned data (checked by a test over their code).
set(K27_WIDE_VECTOR_OPTIONS -Wa,-muse-unaligned-vector-move)

# Built programs (tests, test discovery, tools) run under Wine in a prefix of the build folder's own.
# Under Wine this machine's files are on drive Z:.
set(K27_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "Wine prefix for running the built programs")
set(K27_WINE_RUNNER "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh" "${K27_WINE_PREFIX}")
set(CMAKE_CROSSCOMPILING_EMULATOR ${K27_WINE_RUNNER})
set(K27_HOST_PATH_PREFIX "Z:")
