# Precompiled headers. A target precompiles the headers of the C++ library,
# Boost, log4cxx, Xerces, Lua and the binding kit that at least two of its
# sources reach, directly or through the project's own headers: they are then
# parsed once a target instead of once a file. The tests, benchmarks and fuzz
# targets of a module share one set, built by the first of them; the test
# programs of all modules built alike share one (lumen_precompile_tests).
#
# Serialization and archive headers stay out: which archives a class export
# registers depends on what the file itself included before it.

set(LUMEN_PCH_ROOTS ${CMAKE_SOURCE_DIR})
set(LUMEN_PCH_KEEP "^<([a-z_]+|lua\\.hpp|(boost|log4cxx|xercesc|gtest|gmock|benchmark|luaplus|platform/luaplus)/.+)>$")
set(LUMEN_PCH_DROP "^<boost/(archive|serialization)/.*>$")
set(LUMEN_PCH_SHARE 50 CACHE STRING "Share of a target's files (percent) that must reach a header for it to be precompiled")

# The includes written in one file: project headers as resolved paths, and
# every other header as "<name>" (the binding kit's too, so that it is found
# through the include path). Read once a file.
function(_lumen_pch_file_includes file out_local out_other)
  get_property(known GLOBAL PROPERTY "LUMEN_PCH_READ:${file}" SET)
  if(NOT known)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    get_filename_component(here ${file} DIRECTORY)
    set(local "")
    set(other "")
    foreach(line IN LISTS lines)
      if(line MATCHES "include[ \t]*\"([^\"]+)\"")
        set(name ${CMAKE_MATCH_1})
        foreach(root ${here} ${LUMEN_PCH_ROOTS})
          if(EXISTS ${root}/${name})
            get_filename_component(path ${root}/${name} ABSOLUTE)
            list(APPEND local ${path})
            if(name MATCHES "^(platform/)?luaplus/")
              list(APPEND other "<${name}>")
            endif()
            break()
          endif()
        endforeach()
      elseif(line MATCHES "include[ \t]*<([^>]+)>")
        list(APPEND other "<${CMAKE_MATCH_1}>")
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY "LUMEN_PCH_READ:${file}" "${local}")
    set_property(GLOBAL PROPERTY "LUMEN_PCH_OTHER:${file}" "${other}")
  endif()
  get_property(local GLOBAL PROPERTY "LUMEN_PCH_READ:${file}")
  get_property(other GLOBAL PROPERTY "LUMEN_PCH_OTHER:${file}")
  set(${out_local} "${local}" PARENT_SCOPE)
  set(${out_other} "${other}" PARENT_SCOPE)
endfunction()

# The library headers one source reaches.
function(_lumen_pch_reached source out)
  set(pending ${source})
  set(seen ${source})
  set(reached "")
  while(pending)
    list(POP_FRONT pending file)
    _lumen_pch_file_includes(${file} local other)
    list(APPEND reached ${other})
    foreach(next IN LISTS local)
      if(NOT next IN_LIST seen)
        list(APPEND seen ${next})
        list(APPEND pending ${next})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES reached)
  set(${out} "${reached}" PARENT_SCOPE)
endfunction()

# lumen_pch_headers(<out> <sources...>): the headers worth precompiling for
# these sources, C++ library first: those that at least LUMEN_PCH_SHARE
# percent of them reach. Every file of the target pays for loading the whole
# set, so a header only some files need costs more than it saves.
function(lumen_pch_headers out)
  set(all "")
  set(count 0)
  foreach(source ${ARGN})
    _lumen_pch_reached(${source} reached)
    list(APPEND all ${reached})
    math(EXPR count "${count} + 1")
  endforeach()
  set(candidates ${all})
  list(REMOVE_DUPLICATES candidates)
  set(kept "")
  foreach(header IN LISTS candidates)
    if(NOT header MATCHES "${LUMEN_PCH_KEEP}" OR header MATCHES "${LUMEN_PCH_DROP}")
      continue()
    endif()
    set(users ${all})
    list(FILTER users INCLUDE REGEX "^${header}$")
    list(LENGTH users reach)
    math(EXPR share "${reach} * 100")
    math(EXPR needed "${LUMEN_PCH_SHARE} * ${count}")
    if(reach LESS 2 OR share LESS needed)
      continue()
    endif()
    list(APPEND kept ${header})
  endforeach()
  _lumen_pch_order(ordered ${kept})
  set(${out} ${ordered} PARENT_SCOPE)
endfunction()

# The C++ library's headers first, then the others, each sorted.
function(_lumen_pch_order out)
  set(standard ${ARGN})
  list(FILTER standard INCLUDE REGEX "^<[a-z_]+>$")
  set(libraries ${ARGN})
  list(FILTER libraries EXCLUDE REGEX "^<[a-z_]+>$")
  list(SORT standard)
  list(SORT libraries)
  set(${out} ${standard} ${libraries} PARENT_SCOPE)
endfunction()

# _lumen_pch_set(<name> <comment> HEADERS <headers...> TARGETS <targets...>
#                LIBS <libs...> OPTIONS <options...> DEFINITIONS <definitions...>)
# Builds one set by a target of its own with those settings, and has every
# target reuse it. The set is compiled as position-independent executable
# code, as programs are.
function(_lumen_pch_set name comment)
  cmake_parse_arguments(P "" "" "HEADERS;TARGETS;LIBS;OPTIONS;DEFINITIONS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// ${comment}\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_compile_options(${name} PRIVATE ${P_OPTIONS})
  target_compile_definitions(${name} PRIVATE ${P_DEFINITIONS})
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
  foreach(t ${name} ${P_TARGETS})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "OBJECT_LIBRARY")
      set_target_properties(${t} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${t} PRIVATE -fPIE)
    endif()
    if(NOT t STREQUAL name)
      target_precompile_headers(${t} REUSE_FROM ${name})
    endif()
  endforeach()
endfunction()

# lumen_precompile(<target> <sources...>): a target of its own set.
function(lumen_precompile target)
  list(LENGTH ARGN count)
  if(NOT LUMEN_PCH OR count LESS 3)
    return()
  endif()
  lumen_pch_headers(headers ${ARGN})
  if(headers)
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# lumen_precompile_shared(<name> SOURCES <sources...> TARGETS <targets...>
#                         LIBS <libs...> OPTIONS <options...> DEFINITIONS <definitions...>)
# One set for the programs of a module built alike (its tests, its benchmarks,
# its fuzz targets), built by a target of its own with their common settings:
# a program may add definitions of its own, never lack one of the set's. The
# set is compiled as position-independent executable code, as programs are.
function(lumen_precompile_shared name)
  cmake_parse_arguments(P "" "" "SOURCES;TARGETS;LIBS;OPTIONS;DEFINITIONS" ${ARGN})
  list(LENGTH P_SOURCES count)
  if(NOT LUMEN_PCH OR NOT P_TARGETS OR count LESS 3)
    return()
  endif()
  lumen_pch_headers(headers ${P_SOURCES})
  if(NOT headers)
    return()
  endif()
  _lumen_pch_set(${name} "The precompiled headers of ${name}." HEADERS ${headers} TARGETS ${P_TARGETS}
                 LIBS ${P_LIBS} OPTIONS ${P_OPTIONS} DEFINITIONS ${P_DEFINITIONS})
endfunction()

# lumen_precompile_tests(<prefix> SOURCES <sources...> TARGETS <targets...> LIBS <libs...>)
# The test programs of all modules built alike (the same options, the same
# definitions from their libraries) share one set: the headers each of those
# modules would have precompiled for itself, together. A set costs 75 to
# 250 MB on disk (GoogleTest alone makes most of the smallest) and seconds to
# build, once a module; loading a larger set costs a file far less. A module
# leaves its headers, and its libraries through an interface target of its
# own, for lumen_finish_test_pch(), which makes the sets once every module and
# every library's links are known. A set lacks the programs' own definitions,
# which no header reads: a program may add definitions, never lack one of the
# set's (the compiler would then parse the set's headers itself, -Winvalid-pch).
function(lumen_precompile_tests prefix)
  cmake_parse_arguments(P "" "" "SOURCES;TARGETS;LIBS" ${ARGN})
  list(LENGTH P_SOURCES count)
  if(NOT LUMEN_PCH OR NOT P_TARGETS OR count LESS 3)
    return()
  endif()
  lumen_pch_headers(headers ${P_SOURCES})
  if(NOT headers)
    return()
  endif()
  add_library(${prefix}_testlibs INTERFACE)
  target_link_libraries(${prefix}_testlibs INTERFACE ${P_LIBS})
  set_property(GLOBAL APPEND PROPERTY LUMEN_TEST_PCH_MODULES ${prefix})
  set_property(GLOBAL PROPERTY LUMEN_TEST_PCH_HEADERS_${prefix} ${headers})
  set_property(GLOBAL PROPERTY LUMEN_TEST_PCH_TARGETS_${prefix} ${P_TARGETS})
endfunction()

# The options a program is compiled with and the definitions and options its
# libraries give it through their interfaces. Its own definitions (its data
# folder, the tools it runs) stay out: no library header reads them. A package
# target another directory found is not visible here: its name stands for the
# settings it gives.
function(_lumen_pch_usage out program)
  get_target_property(usage ${program} COMPILE_OPTIONS)
  if(NOT usage)
    set(usage "")
  endif()
  get_target_property(pending ${program} LINK_LIBRARIES)
  if(NOT pending)
    set(pending "")
  endif()
  set(seen "")
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST seen OR lib MATCHES "^(\\$<LINK_ONLY:|::@)")
      continue()
    endif()
    list(APPEND seen ${lib})
    if(NOT TARGET ${lib})
      if(lib MATCHES "::")
        list(APPEND usage ${lib})
      endif()
      continue()
    endif()
    foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_LIBRARIES)
      get_target_property(values ${lib} ${property})
      if(values)
        if(property STREQUAL "INTERFACE_LINK_LIBRARIES")
          list(APPEND pending ${values})
        else()
          list(APPEND usage ${values})
        endif()
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES usage)
  list(SORT usage)
  set(${out} "${usage}" PARENT_SCOPE)
endfunction()

# lumen_finish_test_pch(): the test programs' sets, after the last module.
function(lumen_finish_test_pch)
  get_property(modules GLOBAL PROPERTY LUMEN_TEST_PCH_MODULES)
  set(kinds "")
  foreach(prefix IN LISTS modules)
    get_property(targets GLOBAL PROPERTY LUMEN_TEST_PCH_TARGETS_${prefix})
    set(usage "")
    foreach(t IN LISTS targets)
      _lumen_pch_usage(u ${t})
      list(APPEND usage ${u})
    endforeach()
    list(REMOVE_DUPLICATES usage)
    list(SORT usage)
    string(MD5 kind "${usage}")
    if(NOT kind IN_LIST kinds)
      list(APPEND kinds ${kind})
      set(members_${kind} "")
    endif()
    list(APPEND members_${kind} ${prefix})
  endforeach()
  set(n 0)
  foreach(kind IN LISTS kinds)
    set(name lumen_testpch${n})
    math(EXPR n "${n} + 1")
    set(headers "")
    set(targets "")
    set(libs "")
    foreach(prefix IN LISTS members_${kind})
      get_property(h GLOBAL PROPERTY LUMEN_TEST_PCH_HEADERS_${prefix})
      get_property(t GLOBAL PROPERTY LUMEN_TEST_PCH_TARGETS_${prefix})
      list(APPEND headers ${h})
      list(APPEND targets ${t})
      list(APPEND libs ${prefix}_testlibs)
    endforeach()
    list(REMOVE_DUPLICATES headers)
    _lumen_pch_order(headers ${headers})
    _lumen_pch_set(${name} "The precompiled headers of test programs built alike." HEADERS ${headers}
                   TARGETS ${targets} LIBS ${libs} OPTIONS ${LUMEN_WARNINGS} ${LUMEN_TEST_OPTIMIZATION})
  endforeach()
endfunction()
