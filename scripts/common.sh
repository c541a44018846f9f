# Shared by the build scripts: parallelism (OMBREVEL_JOBS, default every
# core this process may use) and the compiler cache.
jobs=${OMBREVEL_JOBS:-$(nproc)}
launcher_args=()
if command -v ccache >/dev/null 2>&1; then
  launcher_args=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
