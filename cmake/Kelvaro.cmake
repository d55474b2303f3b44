# Shared build rules: every module of src/ is one static library made of the
# .cpp files of its folder; every folder of tests/ is one test executable.

# Flags for our own code only (third-party headers come in as SYSTEM).
add_library(kelvaro_flags INTERFACE)
target_compile_options(kelvaro_flags INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers
  -ffp-contract=off -fno-fast-math)
# _REENTRANT, which the windowing and MIDI libraries' flags define, is
# defined for every unit: the precompiled headers (below) serve only units
# whose macros are those they were made with.
target_compile_definitions(kelvaro_flags INTERFACE
  KELVARO_VERSION="${PROJECT_VERSION}"
  KELVARO_SERVICE_URL="${KELVARO_SERVICE_URL}"
  _REENTRANT)
target_include_directories(kelvaro_flags INTERFACE ${PROJECT_SOURCE_DIR}/src)
find_package(Threads REQUIRED)
target_link_libraries(kelvaro_flags INTERFACE Threads::Threads)
if(KELVARO_SANITIZE)
  target_compile_options(kelvaro_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
    -fno-sanitize=alignment,null)
  target_link_options(kelvaro_flags INTERFACE -fsanitize=address,undefined)
  # The undefined-behaviour checks keep a record of every check site, with a
  # relocation each: a test executable came to 650 MB and the sanitizer folder
  # to 19 GB, enough to fill a CI disk. Three quarters of those records were
  # the null and alignment checks of every member access; the address checker
  # reports a null access on its own, and x86 reads unaligned data as it is,
  # so those two are left out. Linked at a fixed address, an
  # executable has no relative relocations left to store.
  target_link_options(kelvaro_flags INTERFACE -no-pie)
endif()
# Leaks are checked in the sanitizer build's tests; the suppression file
# names the third-party libraries whose leaks are not ours.
set(KELVARO_TEST_LSAN "")
if(KELVARO_SANITIZE)
  # The address checker's record of each thread's dynamic thread-local
  # blocks guesses their bounds from a header the C library no longer
  # writes: a block that happens to start 16 bytes into a page gets garbage
  # bounds, and the leak checker's pass then crashes reading them ("Tracer
  # caught signal 11", once in a while, wherever the allocations fall). With
  # no such record the pass reads no guessed bounds; the blocks themselves are
  # ordinary heap blocks, and no test reports them as leaks.
  set(KELVARO_TEST_LSAN "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0"
    "ASAN_OPTIONS=abort_on_error=0:intercept_tls_get_addr=0")
  # Every executable keeps the libraries it loads at run time (see the file).
  add_library(kelvaro_keep_loaded OBJECT ${PROJECT_SOURCE_DIR}/cmake/sanitizer_keep_loaded.c)
  target_link_libraries(kelvaro_flags INTERFACE $<TARGET_OBJECTS:kelvaro_keep_loaded>)
endif()

# A source that defines a macro before its includes (a single-header library's
# implementation, a header's options) must not share a translation unit: an
# earlier file of its batch may have included the header without them. Nor
# must one that replaces the global operator new: the others' code would be
# compiled against it. Nor one that includes Xlib, whose macros (Status, None,
# Bool...) would rename the next files' names (tests include it through xvfb.h).
function(kelvaro_unity_exclusions)
  foreach(src ${ARGN})
    set(defines "")
    if(EXISTS ${src})
      file(STRINGS ${src} defines REGEX "^(#define |void\\* operator new|#include <X11/|#include .*xvfb[.]h)")
    else()
      set(defines generated)  # made at build time: kept apart
    endif()
    if(defines)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
        SKIP_PRECOMPILE_HEADERS ON)
    elseif(src MATCHES "[.]c$")
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# Precompiled headers: the standard library and the third-party headers most
# files include are parsed once per build into one header file that every
# C++ translation unit then loads, instead of once per batch (parsing is half
# of a batch's compiler time). A precompiled header only serves units built
# with its flags, so there is one for the program's modules (and the benches,
# built the same way) and one for the tests (their own optimisation level and
# the test framework); the compiler refuses a mismatched one (-Winvalid-pch
# under -Werror), so a change of flags fails loudly instead of slowing down.
# Sources kept out of unity batches above are kept out of these too: their
# macros must come before the headers. The last one keeps the formatting
# library's engine out of every unit (see the header).
set(KELVARO_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef>
  <cstdint> <cstdio> <cstdlib> <cstring> <deque> <filesystem> <fstream>
  <functional> <limits> <map> <memory> <mutex> <optional> <regex> <set> <span>
  <sstream> <string> <string_view> <system_error> <thread> <unordered_map>
  <unordered_set> <utility> <variant> <vector>
  <epoxy/gl.h> <glm/glm.hpp> <nlohmann/json.hpp> <spdlog/spdlog.h>
  <core/fmt_extern.h>)
option(KELVARO_PCH "Precompile the standard and third-party headers" ON)
if(KELVARO_PCH)
  file(WRITE ${PROJECT_BINARY_DIR}/kelvaro_pch.cpp "// owner of the modules' precompiled header\n")
  add_library(kelvaro_pch STATIC ${PROJECT_BINARY_DIR}/kelvaro_pch.cpp)
  target_link_libraries(kelvaro_pch PRIVATE kelvaro_flags deps::spdlog deps::nlohmann)
  target_precompile_headers(kelvaro_pch PRIVATE ${KELVARO_PCH_HEADERS})
endif()
# kelvaro_use_pch(target owner): the target's C++ units load owner's header.
function(kelvaro_use_pch target owner)
  if(KELVARO_PCH)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()

# kelvaro_module(NAME [DIR dir] [DEPS lib...] [SOURCES extra...])
# Builds kelvaro_NAME from every .cpp under src/DIR (default: NAME), not
# recursing into sub-folders that have a CMakeLists.txt of their own.
function(kelvaro_module name)
  cmake_parse_arguments(M "" "DIR" "DEPS;SOURCES" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${M_DIR}/*.cpp ${M_DIR}/*.c)
  file(GLOB_RECURSE subs CONFIGURE_DEPENDS ${M_DIR}/*/CMakeLists.txt)
  foreach(sub ${subs})
    get_filename_component(subdir ${sub} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${subdir}/")
  endforeach()
  list(APPEND srcs ${M_SOURCES})
  kelvaro_unity_exclusions(${srcs})
  if(srcs)
    add_library(kelvaro_${name} STATIC ${srcs})
    target_link_libraries(kelvaro_${name} PUBLIC kelvaro_flags ${M_DEPS})
    if(KELVARO_UNITY)
      set_target_properties(kelvaro_${name} PROPERTIES UNITY_BUILD ON)
    endif()
    kelvaro_use_pch(kelvaro_${name} kelvaro_pch)
  else()
    add_library(kelvaro_${name} INTERFACE)
    target_link_libraries(kelvaro_${name} INTERFACE kelvaro_flags ${M_DEPS})
  endif()
endfunction()

# The tests' own code is compiled at -Og in the optimised build: the test
# macros expand to much code that -O2 spends a third more of the compiler's
# time on (a test folder: 31 CPU-s at -O2, 19 at -O1), and -Og a quarter less
# again than -O1 (the program's batch of start-up tests: 34.5 CPU-s at -O1,
# 26.5 at -Og, 28.7 at -O0), for loops that run over a few pictures at most.
# The program's modules they test keep -O2.
function(kelvaro_test_optimisation target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
endfunction()

# kelvaro_test(NAME [LIBS lib...] [ENV var=value...] [FIXTURE name] [LOCK name]
#              [SHARDS n | EACH] [NO_UNITY])
# One GoogleTest executable tests_NAME from every .cpp of the current folder,
# its files batched as the modules' are (KELVARO_UNITY) unless NO_UNITY: the
# test files of a folder that still define helpers of the same name apart.
# FIXTURE names a CTest fixture (FIXTURES_SETUP of another test, for example
# one that makes a generated asset) that every test of it needs. LOCK names a
# CTest resource lock its tests hold (a system-wide name they all use).
#
# CTest runs the executable whole, or in n shards ("NAME/1".."NAME/n", each
# one process running its share of the tests): a process per test cost more
# than most tests (seconds each under the sanitizers, the interface's fonts
# baked again each time). EACH keeps one CTest test per GoogleTest test, for
# the executables whose tests each start the real program and run long: the
# machine's cores then share them out.
function(kelvaro_test name)
  cmake_parse_arguments(T "EACH;NO_UNITY" "FIXTURE;LOCK;SHARDS" "LIBS;ENV;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  kelvaro_unity_exclusions(${srcs} ${T_SOURCES})
  add_executable(tests_${name} ${srcs} ${T_SOURCES})
  if(KELVARO_UNITY AND NOT T_NO_UNITY)
    set_target_properties(tests_${name} PROPERTIES UNITY_BUILD ON)
  endif()
  target_link_libraries(tests_${name} PRIVATE kelvaro_flags kelvaro_testing ${T_LIBS}
    GTest::gtest GTest::gmock)
  kelvaro_test_optimisation(tests_${name})
  kelvaro_use_pch(tests_${name} kelvaro_testing)
  set(env "KELVARO_TEST_ASSETS=${PROJECT_SOURCE_DIR}/assets" ${KELVARO_TEST_LSAN} ${T_ENV})
  set(props LABELS ${name})
  if(T_FIXTURE)
    list(APPEND props FIXTURES_REQUIRED ${T_FIXTURE})
  endif()
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  if(T_EACH)
    # The environment goes through `cmake -E env` as the test's launcher: a
    # list given to gtest_discover_tests' PROPERTIES would be split into
    # arguments.
    set_property(TARGET tests_${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${env})
    # COST: a run with no timings of an earlier one (a fresh clone) starts
    # the long program runs first instead of ending on them.
    gtest_discover_tests(tests_${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 600 COST 60 ${props})
    return()
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(k RANGE ${last})
    set(test tests_${name})
    if(T_SHARDS GREATER 1)
      math(EXPR shown "${k} + 1")
      set(test tests_${name}/${shown})
    endif()
    add_test(NAME ${test}
      COMMAND ${CMAKE_COMMAND} -E env ${env} GTEST_TOTAL_SHARDS=${T_SHARDS} GTEST_SHARD_INDEX=${k}
        $<TARGET_FILE:tests_${name}>)
    set_tests_properties(${test} PROPERTIES TIMEOUT 900 COST 30 ${props})
  endforeach()
endfunction()
