include(${CMAKE_CURRENT_LIST_DIR}/LumenPch.cmake)

# lumen_unity(<target>): the target's sources are compiled LUMEN_UNITY_BATCH
# at a time as one unit when LUMEN_UNITY is on; file-local names (anonymous
# namespaces, statics) must then not repeat within the target.
function(lumen_unity target)
  if(LUMEN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUMEN_UNITY_BATCH})
  endif()
endfunction()

# lumen_test_unity(<target>): a test program's files are compiled
# LUMEN_TEST_UNITY_BATCH at a time as one unit when LUMEN_TEST_UNITY is on:
# they share most of their headers, which are then parsed once a unit.
# The files of cmake/TestUnityApart.txt, whose file-local names repeat those
# of another file of their program, stay units of their own.
set(LUMEN_TEST_UNITY_APART_FILE ${CMAKE_CURRENT_LIST_DIR}/TestUnityApart.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUMEN_TEST_UNITY_APART_FILE})
file(STRINGS ${LUMEN_TEST_UNITY_APART_FILE} LUMEN_TEST_UNITY_APART REGEX "^[^#]")
function(lumen_test_unity target)
  if(NOT LUMEN_TEST_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${source})
    if(name IN_LIST LUMEN_TEST_UNITY_APART)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUMEN_TEST_UNITY_BATCH})
endfunction()

# lumen_module(<target> DEPS <public deps...> PRIVATE_DEPS <...> TEST_DEPS <...> BENCH_DEPS <...> [NO_UNITY])
# Declares the library of the module directory it is called from (static,
# or shared where LUMEN_SHARED_LIBRARIES says):
# every *.cpp beside the CMakeLists, headers included by their path from the
# repository top. tests/, bench/ and fuzz/ are picked up when present.
# The library is a unity build (lumen_unity) unless NO_UNITY is given.
function(lumen_module target)
  cmake_parse_arguments(M "NO_UNITY" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;BENCH_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    # Test support links GoogleTest, whose state must be one per program:
    # always static.
    set(type ${LUMEN_LIBRARY_TYPE})
    if(target MATCHES "^testsupport$|_testing$")
      set(type STATIC)
    endif()
    add_library(${target} ${type} ${srcs})
    target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
    target_compile_options(${target} PRIVATE ${LUMEN_WARNINGS})
    # A unity unit parses its headers once for all its files already: a
    # precompiled set would save little and take a large file a module.
    if(M_NO_UNITY OR NOT LUMEN_UNITY)
      lumen_precompile(${target} ${srcs})
    else()
      lumen_unity(${target})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()

  lumen_add_tests(${target} LIBS ${target} ${M_TEST_DEPS} testsupport GTest::gtest GTest::gmock)

  if(LUMEN_BENCH AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench)
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
    set(bench_targets "")
    foreach(b ${benches})
      get_filename_component(stem ${b} NAME_WE)
      set(exe bench_${target}_${stem})
      add_executable(${exe} ${b})
      lumen_lean_program(${exe})
      target_link_libraries(${exe} PRIVATE ${target} ${M_TEST_DEPS} ${M_BENCH_DEPS} benchmark::benchmark)
      set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
      list(APPEND bench_targets ${exe})
    endforeach()
    add_dependencies(benchmarks ${bench_targets})
    lumen_precompile_shared(bench_${target}_pch SOURCES ${benches} TARGETS ${bench_targets}
      LIBS ${target} ${M_TEST_DEPS} ${M_BENCH_DEPS} benchmark::benchmark)
  endif()

  lumen_add_fuzzers(fuzz_${target} LIBS ${target})
endfunction()

# lumen_tool(<exe> <source>... LIBS <libs...> [TEST <test target> DEFINE <macro>])
# A command-line tool of a module, built into bin/ beside the client. A test
# that runs the tool (named by its file, <prefix>_<Name>Test) learns its path
# through the macro DEFINE, and its program is built after it.
function(lumen_tool exe)
  cmake_parse_arguments(T "" "TEST;DEFINE" "LIBS" ${ARGN})
  list(TRANSFORM T_UNPARSED_ARGUMENTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${T_LIBS})
  target_compile_options(${exe} PRIVATE ${LUMEN_WARNINGS})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(T_TEST)
    lumen_test_program(test ${T_TEST})
    if(test)
      target_compile_definitions(${test} PRIVATE ${T_DEFINE}="$<TARGET_FILE:${exe}>")
      add_dependencies(${test} ${exe})
    endif()
  endif()
endfunction()

# lumen_lean_program(<target>): a test, benchmark or fuzz program drops the
# library code it never reaches. It exports no symbols: exported ones would all
# be kept.
function(lumen_lean_program target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS OFF)
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
  endif()
endfunction()

# lumen_add_tests(<prefix> LIBS <libs...>)
# The tests/<Name>Test.cpp of the calling directory, with the helpers of
# tests/support/, make one test program a module: <prefix>_Tests, and
# <prefix>_GlTests for the Gl<Name>Test files, which draw through OpenGL in a
# real window (label gl, the video driver is the caller's). One program a
# module, not a file, links the libraries once instead of once a test file.
# CTest still runs each test in a process of its own. Test code is built with
# LUMEN_TEST_OPTIMIZATION; the libraries it tests keep the build's own.
# lumen_test_program() names the program that holds a given test file.
function(lumen_add_tests prefix)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  if(NOT LUMEN_TESTS OR NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp)
  file(GLOB test_helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  set(plain "")
  set(drawing "")
  foreach(t ${tests})
    get_filename_component(stem ${t} NAME_WE)
    if(stem MATCHES "^Gl[A-Z]")
      list(APPEND drawing ${t})
      set(exe ${prefix}_GlTests)
    else()
      list(APPEND plain ${t})
      set(exe ${prefix}_Tests)
    endif()
    set_property(GLOBAL PROPERTY LUMEN_TEST_PROGRAM_${prefix}_${stem} ${exe})
  endforeach()
  set(test_targets "")
  set(helpers "")
  if(test_helpers AND tests)
    # Objects, not an archive: a helper may only register itself (a global
    # test environment).
    set(helpers ${prefix}_testhelpers)
    add_library(${helpers} OBJECT ${test_helpers})
    list(APPEND test_targets ${helpers})
  endif()
  if(plain)
    add_executable(${prefix}_Tests ${plain})
    target_link_libraries(${prefix}_Tests PRIVATE ${helpers})
    lumen_discover_tests(${prefix}_Tests)
    list(APPEND test_targets ${prefix}_Tests)
  endif()
  if(drawing)
    add_executable(${prefix}_GlTests ${drawing})
    target_link_libraries(${prefix}_GlTests PRIVATE ${helpers})
    lumen_discover_tests(${prefix}_GlTests LABEL gl)
    list(APPEND test_targets ${prefix}_GlTests)
  endif()
  foreach(target ${test_targets})
    lumen_lean_program(${target})
    lumen_test_unity(${target})
    target_link_libraries(${target} PRIVATE ${T_LIBS})
    target_compile_options(${target} PRIVATE ${LUMEN_WARNINGS} ${LUMEN_TEST_OPTIMIZATION})
    target_compile_definitions(${target} PRIVATE LUMEN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  endforeach()
  lumen_precompile_tests(${prefix} SOURCES ${tests} ${test_helpers} TARGETS ${test_targets} LIBS ${T_LIBS})
endfunction()

# lumen_test_program(<out> <prefix>_<Name>Test): the test program that holds
# tests/<Name>Test.cpp of that module, or "" when tests are not built.
function(lumen_test_program out name)
  get_property(program GLOBAL PROPERTY LUMEN_TEST_PROGRAM_${name})
  if(program AND TARGET ${program})
    set(${out} ${program} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

get_filename_component(LUMEN_GL_DISPLAY ${CMAKE_CURRENT_LIST_DIR}/../tools/gl-display.sh ABSOLUTE)

# lumen_gl_test(NAME <name> COMMAND <command> [<arg>...]): a check that draws
# in a real window, labelled gl and run under tools/gl-display.sh, which gives
# it an X server of its own when the gl checks run side by side. The command
# is a path ($<TARGET_FILE:...> for a program of the build); further
# properties are set on <name> as on any test.
function(lumen_gl_test)
  cmake_parse_arguments(G "" "NAME" "COMMAND" ${ARGN})
  if(NOT G_NAME OR NOT G_COMMAND OR G_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lumen_gl_test(NAME <name> COMMAND <command> [<arg>...])")
  endif()
  add_test(NAME ${G_NAME} COMMAND ${LUMEN_GL_DISPLAY} ${G_COMMAND})
  set_tests_properties(${G_NAME} PROPERTIES LABELS gl)
endfunction()

# lumen_discover_tests(<exe> [LABEL <label>]): registers the test program's
# tests with CTest, each run with LUMEN_TEST_ENVIRONMENT. The environment is
# set once the tests are known: a list does not survive the discovery's own
# properties. LABEL gl: the tests draw in a real window and each runs under
# tools/gl-display.sh, as lumen_gl_test's do.
function(lumen_discover_tests exe)
  cmake_parse_arguments(D "" "LABEL" "" ${ARGN})
  if(D_LABEL STREQUAL "gl")
    # The discovery's own launcher: every test command, and the listing, start with it.
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR ${LUMEN_GL_DISPLAY})
  endif()
  gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${exe}_environment.cmake)
  set(environment "${LUMEN_TEST_ENVIRONMENT}")
  set(label "")
  if(D_LABEL)
    list(FILTER environment EXCLUDE REGEX "^SDL_VIDEODRIVER=")
    set(label "LABELS ${D_LABEL}")
  endif()
  file(CONFIGURE OUTPUT ${script} CONTENT [==[
if(@exe@_TESTS)
  set_tests_properties(${@exe@_TESTS} PROPERTIES ENVIRONMENT "@environment@" @label@)
endif()
]==] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

get_filename_component(LUMEN_FUZZ_COVERAGE_CHECK ${CMAKE_CURRENT_LIST_DIR}/../tools/fuzz-coverage-check.sh ABSOLUTE)

# lumen_add_fuzzers(<prefix> LIBS <libs...>)
# One libFuzzer target a fuzz/<Name>.cpp of the calling directory, with a short
# CTest run on its seed corpus fuzz/corpus/<Name>/, and <target>_coverage,
# which fails when the seeds reach no more coverage than filler inputs of
# their lengths (tools/fuzz-coverage-check.sh).
function(lumen_add_fuzzers prefix)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  if(NOT LUMEN_FUZZ OR NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
    return()
  endif()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  set(fuzz_targets "")
  foreach(f ${fuzzers})
    get_filename_component(stem ${f} NAME_WE)
    set(exe ${prefix}_${stem})
    add_executable(${exe} ${f})
    lumen_lean_program(${exe})
    target_link_libraries(${exe} PRIVATE ${F_LIBS})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    # A target may share the tests' support headers, which name their data.
    target_compile_definitions(${exe} PRIVATE LUMEN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    add_dependencies(fuzzers ${exe})
    # New inputs go to a scratch corpus in the build tree, never into the sources.
    set(scratch ${CMAKE_BINARY_DIR}/fuzz-corpus/${exe})
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME ${exe} COMMAND ${exe} -max_total_time=8 -timeout=10 -rss_limit_mb=2048 -artifact_prefix=${scratch}/
      ${scratch} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${stem})
    # A run stops at its first report, a leak included.
    set_tests_properties(${exe} PROPERTIES LABELS fuzz ENVIRONMENT "${LUMEN_SANITIZER_ENVIRONMENT}")
    # A harness that ignores its bytes covers as much on its seeds as on filler.
    add_test(NAME ${exe}_coverage COMMAND sh ${LUMEN_FUZZ_COVERAGE_CHECK} $<TARGET_FILE:${exe}>
      ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${stem})
    set_tests_properties(${exe}_coverage PROPERTIES LABELS fuzz ENVIRONMENT "${LUMEN_SANITIZER_ENVIRONMENT}")
    list(APPEND fuzz_targets ${exe})
  endforeach()
  lumen_precompile_shared(${prefix}_pch SOURCES ${fuzzers} TARGETS ${fuzz_targets} LIBS ${F_LIBS}
    DEFINITIONS LUMEN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
endfunction()

# lumen_seed_writer(<exe> <Name> LIBS <libs...>): fuzz/seeds/<Name>.cpp, a
# program run by hand to rewrite a fuzz target's seed corpus (the folder is
# its argument), built into seed-writers/ with the tests so that it keeps
# building; never run as a test.
function(lumen_seed_writer exe stem)
  cmake_parse_arguments(S "" "" "LIBS" ${ARGN})
  if(NOT LUMEN_TESTS)
    return()
  endif()
  add_executable(${exe} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/${stem}.cpp)
  lumen_lean_program(${exe})
  target_link_libraries(${exe} PRIVATE ${S_LIBS})
  target_compile_options(${exe} PRIVATE ${LUMEN_WARNINGS} ${LUMEN_TEST_OPTIMIZATION})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/seed-writers)
endfunction()

get_filename_component(LUMEN_FUZZ_SEEDS_CHECK ${CMAKE_CURRENT_LIST_DIR}/../tools/fuzz-seeds-check.sh ABSOLUTE)

# lumen_fuzz_seeds_check(<fuzz target> <Name>): <fuzz target>_seeds fails when
# the script-API seeds fuzz/corpus/<Name>/ no longer reach every function.
function(lumen_fuzz_seeds_check exe stem)
  if(NOT TARGET ${exe})
    return()
  endif()
  add_test(NAME ${exe}_seeds COMMAND sh ${LUMEN_FUZZ_SEEDS_CHECK} $<TARGET_FILE:${exe}>
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${stem})
  set_tests_properties(${exe}_seeds PROPERTIES LABELS fuzz ENVIRONMENT "${LUMEN_SANITIZER_ENVIRONMENT}")
endfunction()

# lumen_embed(<target> <program target> <namespace> <symbol>): the program's
# bytes become <namespace>::<symbol> (and <symbol>Size) inside <target>, in
# place of a resource of the platform's programs.
function(lumen_embed target program namespace symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}Embedded.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=$<TARGET_FILE:${program}> -DOUT=${out} -DNAMESPACE=${namespace} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake VERBATIM)
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
endfunction()
