#!/usr/bin/env bash
# Set-up, build, install and test for K27 Compressor on Debian.
#   tools/k27.sh install   install build dependencies, build the Release VST3, copy it to ~/.vst3
#   tools/k27.sh test      install build dependencies, build everything, run the whole test suite
#   tools/k27.sh asan      the test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#   tools/k27.sh tsan      the test suite built with ThreadSanitizer (any report fails the test)
#   tools/k27.sh windows   the Windows x64 VST3 bundle and a zip of it, cross-built with MinGW-w64; prints
#                          the bundle's path last
#   tools/k27.sh fuzz [s]  each fuzz target (file readers, host state restore) for s seconds (default 1200), two
#                          workers each
#   tools/k27.sh picture   redraws the README's picture of the editor, docs/k27-editor.png
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

# ccache keys on paths relative to the checkout, so that another checkout of the same sources (a second
# work tree, a fresh clone) reuses what one build compiled.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# openbox and xdotool: the desktop tests type into real windows under a window manager (they start both
# themselves, on an X display of their own: tests/support/run-with-window-manager.sh).
packages=(build-essential cmake ninja-build pkg-config ccache juce-modules-source libgtest-dev libxsimd-dev xvfb xauth
          openbox xdotool
          clang libclang-rt-dev llvm
          libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
          libxcursor-dev libxcomposite-dev libxext-dev libpng-dev libjpeg-dev zlib1g-dev)

# The Windows build: Debian's MinGW-w64 cross compiler (POSIX-threads variant), its static zlib, Wine to
# run the Windows tests and tools, and dpkg-dev to unpack the Debian sources of libpng and libjpeg
# (tools/windows-deps.sh).
windows_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
                  libz-mingw-w64-dev wine wine64 dpkg-dev)

install_dependencies() { # package names...
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds the Windows build in build-dir, with the static image libraries built once into
# build/windows-deps and the compiler behind ccache like the Linux one.
configure_and_build_windows() { # build-dir, extra cmake args...
    local dir="$1"; shift
    bash "$root/tools/windows-deps.sh" "$root/build/windows-deps"
    configure_and_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW-w64-x86_64.cmake" \
        -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 -Dxsimd_DIR=/usr/lib/x86_64-linux-gnu/cmake/xsimd \
        -DK27_WINDOWS_DEPS="$root/build/windows-deps" -DCMAKE_BUILD_TYPE=Release "$@"
}

configure_and_build() { # build-dir, extra cmake args...
    local dir="$1"; shift
    cmake -S "$root" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "$jobs"
}

# The temporary home of a test run goes on every exit: a failing run (set -e), an interrupt or success.
test_home=""
remove_test_home() { [ -z "$test_home" ] || rm -rf "$test_home"; }
trap remove_test_home EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

run_tests() { # build-dir
    local dir="$1"
    remove_test_home
    test_home="$(mktemp -d)"
    # Tests never write to the real home folder; dialogs and menus need an X display.
    HOME="$test_home" xvfb-run -a -s "-screen 0 1920x1080x24" \
        ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600
}

run_windows_tests() { # build-dir
    local dir="$1"
    remove_test_home
    test_home="$(mktemp -d)"
    # Under Wine, windows open and close quickly only with a window manager (without one, Wine waits for
    # window-manager replies that never come): the whole run gets a display of its own with openbox.
    # A test that fails is run once more: now and then a Wine program started in parallel with many others
    # ends at once with no output, before the test itself runs; a real fault fails both times.
    HOME="$test_home" K27_SCREEN=1920x1080x24 "$root/tests/support/run-with-window-manager.sh" \
        ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600 --repeat until-pass:2
}

# The fuzz targets of the file readers and the host's state restore (tests/fuzz), built with clang, libFuzzer
# and the sanitizers.
build_fuzz_targets() {
    configure_and_build "$root/build/fuzz" -DK27_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

# Each target for the given seconds, from its seeds and regression inputs into a corpus of its own
# (build/fuzz/corpus/<name>); new crashes, hangs and their inputs land in build/fuzz/findings/<name>.
# The longest input of each is a little over its reader's size limit (engine/state/StateChunkReader.h and HostStateTail.h,
# engine/presets/PresetFileReader.h, presetbar/GuiScaleSettings.h), so that both sides of it are reached.
declare -A fuzz_max_len=([state_chunk]=65600 [preset_file]=65600 [settings_file]=16448 [host_state]=65700)
run_fuzz_targets() { # seconds
    local name
    for name in state_chunk preset_file settings_file host_state; do
        mkdir -p "$root/build/fuzz/corpus/$name" "$root/build/fuzz/findings/$name"
        (cd "$root/build/fuzz/findings/$name" &&
            "$root/build/fuzz/tests/fuzz/k27_fuzz_$name" -dict="$root/tests/fuzz/xml.dict" \
                -max_len="${fuzz_max_len[$name]}" \
                -timeout=10 -max_total_time="$1" -jobs=2 -workers=2 -print_final_stats=1 \
                "$root/build/fuzz/corpus/$name" "$root/tests/fuzz/corpus/$name" "$root/tests/fuzz/regressions/$name")
    done
}

case "${1:-}" in
install)
    install_dependencies "${packages[@]}"
    configure_and_build "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DK27_BUILD_TESTS=OFF -DK27_BUILD_TOOLS=OFF
    mkdir -p "$HOME/.vst3"
    rm -rf "$HOME/.vst3/K27 Compressor.vst3"
    cp -r "$root/build/release/K27Compressor_artefacts/Release/VST3/K27 Compressor.vst3" "$HOME/.vst3/"
    echo "Installed: $HOME/.vst3/K27 Compressor.vst3"
    ;;
test)
    install_dependencies "${packages[@]}" "${windows_packages[@]}"
    configure_and_build "$root/build/test" -DCMAKE_BUILD_TYPE=Release
    run_tests "$root/build/test"
    # The Windows build's tests run under Wine; the sound is compared with the Linux benchmark's.
    configure_and_build_windows "$root/build/windows-test" -DK27_LINUX_BENCHMARK="$root/build/test/tools/k27_benchmark"
    run_windows_tests "$root/build/windows-test"
    # Every fuzz target once over its seeds and the inputs of earlier faults.
    build_fuzz_targets
    ctest --test-dir "$root/build/fuzz" --output-on-failure --timeout 300
    ;;
asan)
    install_dependencies "${packages[@]}"
    configure_and_build "$root/build/asan" -DK27_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests "$root/build/asan"
    ;;
tsan)
    install_dependencies "${packages[@]}"
    configure_and_build "$root/build/tsan" -DK27_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_tests "$root/build/tsan"
    ;;
windows)
    install_dependencies "${packages[@]}" "${windows_packages[@]}"
    out="$root/build/windows-release"
    configure_and_build_windows "$out" -DK27_BUILD_TESTS=OFF -DK27_BUILD_TOOLS=OFF
    bundle="$out/K27Compressor_artefacts/Release/VST3/K27 Compressor.vst3"
    zip="$out/K27Compressor-1.2.1-windows-x64.zip"
    rm -f "$zip"
    (cd "$(dirname "$bundle")" && cmake -E tar cf "$zip" --format=zip "K27 Compressor.vst3")
    echo "Zip for Windows users: $zip"
    echo "$bundle"
    ;;
fuzz)
    install_dependencies "${packages[@]}"
    build_fuzz_targets
    run_fuzz_targets "${2:-1200}"
    ;;
picture)
    # The editor at 100 % as the test EditorPictures.ShowTheWholeEditorAtEveryDisplaySize draws it, reduced to
    # a palette of at most 256 colours (pngquant), which keeps the picture at about 40 KB.
    install_dependencies "${packages[@]}" pngquant
    cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$root/build/test" --parallel "$jobs" --target k27_tests
    remove_test_home
    test_home="$(mktemp -d)"
    (cd "$root/build/test/tests" && HOME="$test_home" xvfb-run -a -s "-screen 0 1920x1080x24" \
        ./k27_tests --gtest_filter=EditorPictures.ShowTheWholeEditorAtEveryDisplaySize)
    mkdir -p "$root/docs"
    pngquant --quality 70-95 --speed 1 --strip --force --output "$root/docs/k27-editor.png" \
        "$root/build/test/tests/k27-editor-100.png"
    echo "$root/docs/k27-editor.png"
    ;;
*)
    echo "usage: $0 install|test|asan|tsan|windows|fuzz [seconds]|picture" >&2
    exit 2
    ;;
esac
