# lumen_module(<target> DEPS <public deps...> PRIVATE_DEPS <...> TEST_DEPS <...> BENCH_DEPS <...>)
# Declares the static library of the module directory it is called from:
# every *.cpp beside the CMakeLists, public headers included as "<dir>/<Header>.h"
# from the parent directory. tests/, bench/ and fuzz/ are picked up when present.
function(lumen_module target)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;BENCH_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
    target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
    target_compile_options(${target} PRIVATE ${LUMEN_WARNINGS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/..)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()

  lumen_add_tests(${target} LIBS ${target} ${M_TEST_DEPS} testsupport GTest::gtest GTest::gmock)

  if(LUMEN_BENCH AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench)
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
    foreach(b ${benches})
      get_filename_component(stem ${b} NAME_WE)
      set(exe bench_${target}_${stem})
      add_executable(${exe} ${b})
      target_link_libraries(${exe} PRIVATE ${target} ${M_TEST_DEPS} ${M_BENCH_DEPS} benchmark::benchmark)
      set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    endforeach()
  endif()

  lumen_add_fuzzers(fuzz_${target} LIBS ${target})
endfunction()

# lumen_tool(<exe> <source>... LIBS <libs...> [TEST <test target> DEFINE <macro>])
# A command-line tool of a module, built into bin/ beside the client. A test
# that runs the tool learns its path through the macro DEFINE and is built
# after it.
function(lumen_tool exe)
  cmake_parse_arguments(T "" "TEST;DEFINE" "LIBS" ${ARGN})
  list(TRANSFORM T_UNPARSED_ARGUMENTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${T_LIBS})
  target_compile_options(${exe} PRIVATE ${LUMEN_WARNINGS})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(T_TEST AND TARGET ${T_TEST})
    target_compile_definitions(${T_TEST} PRIVATE ${T_DEFINE}="$<TARGET_FILE:${exe}>")
    add_dependencies(${T_TEST} ${exe})
  endif()
endfunction()

# lumen_add_tests(<prefix> LIBS <libs...>)
# One test program a tests/<Name>Test.cpp of the calling directory, named
# <prefix>_<Name>Test, with the helpers of tests/support/ and registered with CTest.
function(lumen_add_tests prefix)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  if(NOT LUMEN_TESTS OR NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp)
  file(GLOB test_helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  foreach(t ${tests})
    get_filename_component(stem ${t} NAME_WE)
    set(exe ${prefix}_${stem})
    add_executable(${exe} ${t} ${test_helpers})
    target_link_libraries(${exe} PRIVATE ${T_LIBS})
    target_compile_options(${exe} PRIVATE ${LUMEN_WARNINGS})
    target_compile_definitions(${exe} PRIVATE LUMEN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  endforeach()
endfunction()

# lumen_add_fuzzers(<prefix> LIBS <libs...>)
# One libFuzzer target a fuzz/<Name>.cpp of the calling directory, with a short
# CTest run on its seed corpus fuzz/corpus/<Name>/.
function(lumen_add_fuzzers prefix)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  if(NOT LUMEN_FUZZ OR NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
    return()
  endif()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(f ${fuzzers})
    get_filename_component(stem ${f} NAME_WE)
    set(exe ${prefix}_${stem})
    add_executable(${exe} ${f})
    target_link_libraries(${exe} PRIVATE ${F_LIBS})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${exe})
    # New inputs go to a scratch corpus in the build tree, never into the sources.
    set(scratch ${CMAKE_BINARY_DIR}/fuzz-corpus/${exe})
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME ${exe} COMMAND ${exe} -max_total_time=8 -timeout=10 -rss_limit_mb=2048 -artifact_prefix=${scratch}/
      ${scratch} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${stem})
  endforeach()
endfunction()
