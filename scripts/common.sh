# Shared by the build scripts: parallelism (OMBREVEL_JOBS, default every
# core this process may use), the compiler cache and the linker.
jobs=${OMBREVEL_JOBS:-$(nproc)}
tool_args=()
if command -v ccache >/dev/null 2>&1; then
  tool_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# LLVM's linker links a sanitized suite in a third of the time the default
# one takes, and the trees link some ninety programs.
if command -v ld.lld >/dev/null 2>&1; then
  tool_args+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
fi
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# The AddressSanitizer/UndefinedBehaviorSanitizer tree, shared by
# scripts/test-sanitizers (the unit suites) and scripts/fuzz (the libFuzzer
# targets): clang, so that the libraries are compiled once with the coverage
# libFuzzer needs; asserts stay on. Each script builds only its own targets.
# The libraries at -O1 (the test code below tests/ unoptimised, see
# tests/CMakeLists.txt), with line tables only: the sanitizers see every access
# either way and their reports keep files and lines, and the world's longest
# suites run a third faster than with unoptimised libraries.
asan_flags="-O1 -gline-tables-only"
asan_build=$(realpath -m "${OMBREVEL_ASAN_DIR:-build-asan}")
configure_asan_tree() {
  cmake -S . -B "$asan_build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="$asan_flags" -DCMAKE_CXX_FLAGS_DEBUG="$asan_flags" \
    -DOMBREVEL_WERROR=ON -DOMBREVEL_SANITIZE=ON -DOMBREVEL_FUZZ=ON -DOMBREVEL_BENCH=OFF \
    "${tool_args[@]}" >/dev/null
}
