# Helpers that give every target of the tree the same language level,
# warnings, sanitizers and include root.

if(OMBREVEL_TESTS)
  include(GoogleTest)
endif()

function(ombrevel_target_defaults target)
  cmake_parse_arguments(ARG "NO_FUZZ_COVERAGE" "" "" ${ARGN})
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(OMBREVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(OMBREVEL_SANITIZE OR OMBREVEL_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                             -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC 12 reports false "maybe uninitialized" paths inside the standard
      # library's <regex> and <functional> once ASan instruments them.
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
  endif()
  if(OMBREVEL_SANITIZE_THREAD)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
  if(OMBREVEL_FUZZ AND NOT ARG_NO_FUZZ_COVERAGE)
    # Libraries are instrumented for coverage; only fuzz targets link the
    # driver. A suite's own sources are left out: nothing fuzzes them.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# ombrevel_component(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A component is one static library, ombrevel_<name>, aliased Ombrevel::<name>.
# Headers are included by their path from the source root.
function(ombrevel_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(target ombrevel_${name})
  add_library(${target} STATIC ${ARG_SOURCES})
  add_library(Ombrevel::${name} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  ombrevel_target_defaults(${target})
endfunction()

# ombrevel_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest executable; each test case becomes a CTest test so that
# `ctest -j` spreads them over the cores.
function(ombrevel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Ombrevel::fixtures GTest::gmock GTest::gtest_main)
  # The sanitizer scripts build only the suites they run: the targets
  # ombrevel_unit_tests and ombrevel_thread_tests (tests/CMakeLists.txt).
  if("unit" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY OMBREVEL_UNIT_TESTS ${name})
  endif()
  if("threads" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY OMBREVEL_THREAD_TESTS ${name})
  endif()
  ombrevel_target_defaults(${name} NO_FUZZ_COVERAGE)
  # A suite's sources are compiled as one: most of each one's compile time was
  # the same test framework and world headers parsed again. Helpers in the
  # sources' unnamed namespaces therefore share one scope within a suite.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  if(TARGET ombrevel_test_headers)
    target_precompile_headers(${name} REUSE_FROM ombrevel_test_headers)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  # Labels and environment are set by a file of our own that CTest reads after
  # the discovered tests: lists given to gtest_discover_tests lose their
  # separators, so a second label or variable would become a property name.
  set(properties ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties}
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\"\n"
    "    ENVIRONMENT \"SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;OMBREVEL_FIXTURE_CACHE=${PROJECT_BINARY_DIR}/fixture-cache\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
endfunction()

# ombrevel_fuzzer(<name> SOURCES ... [LIBS ...])
# A libFuzzer target; its seed corpus lives in fuzz/corpus/<name>.
function(ombrevel_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  ombrevel_target_defaults(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY OMBREVEL_FUZZERS ${name})
endfunction()

# ombrevel_bench(<name> SOURCES ... [LIBS ...])
function(ombrevel_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ombrevel_bench_support benchmark::benchmark)
  ombrevel_target_defaults(${name})
endfunction()
