# The layers' include roots and the check that compiles each of their headers on its own.
#
# A layer has two include roots, each holding one link per header (made at configure time, so that a
# name climbing out of a root with ".." finds nothing): its own, which only it, the tests and the
# benchmarks see, holds every header of its folder; its public one, which the layers linking it see, holds all but its private
# headers: *_internal.h and those named in PRIVATE_HEADERS. A layer's sources stay where they are; the
# source root is on no library's include path.
set(ESF_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)
set(ESF_HEADER_CHECK_ROOT ${CMAKE_BINARY_DIR}/header_check)

# Makes root/<header> a link to the header in the source tree, and drops every other link of root:
# a header removed or made private leaves nothing behind.
function(esf_link_headers root headers)
  file(GLOB_RECURSE existing LIST_DIRECTORIES false ${root}/*)
  foreach(link ${existing})
    file(RELATIVE_PATH name ${root} ${link})
    if(NOT name IN_LIST headers)
      file(REMOVE ${link})
    endif()
  endforeach()
  foreach(name ${headers})
    if(NOT IS_SYMLINK ${root}/${name})
      get_filename_component(parent ${root}/${name} DIRECTORY)
      if(IS_SYMLINK ${parent})
        file(REMOVE ${parent})  # a root of an older build, a link to the whole folder
      endif()
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${name} ${root}/${name} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# esf_layer(target TYPE <SHARED|STATIC|OBJECT|INTERFACE> DIRS folders... DEPS targets...
#           PRIVATE_DEPS targets... PRIVATE_HEADERS headers... ORDER folders...)
# A library of every source of its folders, linking DEPS (the layers below it) for itself and whatever
# links it, and PRIVATE_DEPS for itself alone. Headers of a folder that an earlier layer holds
# (connector/core inside connector) are that layer's.
function(esf_layer target)
  cmake_parse_arguments(L "" "TYPE" "DIRS;DEPS;PRIVATE_DEPS;PRIVATE_HEADERS;ORDER" ${ARGN})
  # ORDER lists a layer's sub-folders from the bottom up, for scripts/check-layers; folders joined by
  # "+" stand as one.
  foreach(unit ${L_ORDER})
    string(REPLACE "+" ";" unit_dirs ${unit})
    foreach(dir ${unit_dirs})
      if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dir})
        message(FATAL_ERROR "esf_layer(${target}): ORDER names ${dir}, which is no folder")
      endif()
    endforeach()
  endforeach()
  get_property(claimed GLOBAL PROPERTY ESF_LAYER_DIRS)
  set(sources)
  set(headers)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE f CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${f})
    file(GLOB_RECURSE h CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(other ${claimed})
      list(FILTER h EXCLUDE REGEX "^${other}/")
    endforeach()
    list(APPEND headers ${h})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ESF_LAYER_DIRS ${L_DIRS})
  foreach(name ${L_PRIVATE_HEADERS})
    if(NOT name IN_LIST headers)
      message(FATAL_ERROR "esf_layer(${target}): no header ${name} to keep private")
    endif()
  endforeach()
  set(private ${headers})
  list(FILTER private INCLUDE REGEX "_internal\\.h$")
  list(APPEND private ${L_PRIVATE_HEADERS})
  set(public ${headers})
  if(private)
    list(REMOVE_ITEM public ${private})
  endif()

  set(own ${ESF_INCLUDE_ROOT}/${target})
  set(pub ${ESF_INCLUDE_ROOT}/public/${target})
  esf_link_headers(${own} "${headers}")
  esf_link_headers(${pub} "${public}")
  set_property(GLOBAL APPEND PROPERTY ESF_OWN_INCLUDE_ROOTS ${own})
  add_library(${target} ${L_TYPE} ${sources})
  if(L_TYPE STREQUAL "INTERFACE")
    target_include_directories(${target} INTERFACE ${pub})
    target_link_libraries(${target} INTERFACE ${L_DEPS})
  else()
    target_include_directories(${target} PRIVATE ${own} INTERFACE ${pub})
    target_link_libraries(${target} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  endif()
  # A shared layer's calls to its own functions are bound when it is linked: every esf command loaded
  # thousands of them by name at start.
  if(L_TYPE STREQUAL "SHARED")
    target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
  endif()

  # Each header compiled on its own, a public one as a layer above sees it and a private one as its own
  # layer does: a header that needs an include it does not make fails here, where it stands.
  if(ESF_TESTS)
    esf_check_headers(${target}_headers "${public}" ${target})
    esf_check_headers(${target}_private_headers "${private}" ${target} ${L_PRIVATE_DEPS})
    if(TARGET ${target}_private_headers)
      target_include_directories(${target}_private_headers PRIVATE ${own})
    endif()
  endif()
endfunction()

# An object library of one unit per header that includes it alone, compiled with what deps give.
function(esf_check_headers name headers)
  set(units)
  foreach(header ${headers})
    set(unit ${ESF_HEADER_CHECK_ROOT}/${header}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n" @ONLY)
    list(APPEND units ${unit})
  endforeach()
  if(units)
    add_library(${name} OBJECT ${units})
    target_link_libraries(${name} PRIVATE ${ARGN})
  endif()
endfunction()
