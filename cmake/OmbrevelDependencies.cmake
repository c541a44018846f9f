# Every outside library, found once, as an imported target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(cxxopts CONFIG REQUIRED)
find_package(Boost CONFIG REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GIF REQUIRED)

pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)

# StormLib ships neither a CMake package nor a pkg-config file.
find_path(STORMLIB_INCLUDE_DIR StormLib.h REQUIRED)
find_library(STORMLIB_LIBRARY NAMES storm REQUIRED)
add_library(StormLib::StormLib UNKNOWN IMPORTED)
set_target_properties(StormLib::StormLib PROPERTIES
  IMPORTED_LOCATION "${STORMLIB_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${STORMLIB_INCLUDE_DIR}")

# SimpleIni is header-only; without these two defines it wants a converter
# header that Debian does not ship.
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)
add_library(SimpleIni::SimpleIni INTERFACE IMPORTED)
set_target_properties(SimpleIni::SimpleIni PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${SIMPLEINI_INCLUDE_DIR}"
  INTERFACE_COMPILE_DEFINITIONS "SI_NO_CONVERSION;SI_IMPLEMENTATION")

if(OMBREVEL_TESTS OR OMBREVEL_FUZZ OR OMBREVEL_BENCH)
  find_package(GTest CONFIG REQUIRED)
endif()
if(OMBREVEL_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
