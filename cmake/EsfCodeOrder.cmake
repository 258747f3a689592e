# The code the commands run, laid out together. The kernel maps a library's code in blocks around each
# page a process reads, so that code scattered over a library brings in most of it for a command that
# runs a fifth of it. A release build gives each function a section of its own, and a library whose list
# cmake/code-order/<target>.txt names the functions the commands run (scripts/code-order writes the lists)
# gets them at the head of its .text, in that order: its link script is the linker's own for a shared
# library with these options, with the list put first in .text. A name the code no longer has matches
# nothing; a function the list does not name keeps its place among the rest.
option(ESF_CODE_ORDER "Lay out first the functions cmake/code-order names (release builds)" ON)
set(ESF_CODE_ORDER_ON OFF)
if(ESF_CODE_ORDER AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT ESF_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  set(probe ${CMAKE_BINARY_DIR}/code-order/probe)
  file(WRITE ${probe}.c "")
  set(pack "")
  if(ESF_LINKER_PACKS_RELOCS)
    set(pack -Wl,-z,pack-relative-relocs)
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -shared -Wl,--verbose ${pack} -o ${probe}.so -x c ${probe}.c
                  OUTPUT_VARIABLE verbose ERROR_QUIET RESULT_VARIABLE failed)
  string(REGEX MATCH "=========+\n(.*)\n=========+" script "${verbose}")
  set(script "${CMAKE_MATCH_1}")
  if(NOT failed AND script MATCHES "\n  \\.text[ ]+:\n  {\n")
    set(ESF_CODE_ORDER_ON ON)
    set(ESF_LINK_SCRIPT "${script}")
    add_compile_options(-ffunction-sections)
  else()
    message(STATUS "The linker's script for shared libraries was not found: code is laid out as compiled")
  endif()
endif()

function(esf_code_order target)
  set(listing ${CMAKE_SOURCE_DIR}/cmake/code-order/${target}.txt)
  if(NOT ESF_CODE_ORDER_ON OR NOT EXISTS ${listing})
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${listing})
  file(STRINGS ${listing} symbols)
  # The static constructors, which every command runs as the library loads, lie in sections of their own
  # (.text.startup) that the list's names do not match: they come first, beside the code every command runs.
  set(first "    *(.text.startup .text.startup.*)\n")
  foreach(symbol ${symbols})
    if(symbol MATCHES "^[A-Za-z0-9_.$]+$")
      string(APPEND first "    *(.text.${symbol})\n")
    endif()
  endforeach()
  string(REGEX REPLACE "(\n  \\.text[ ]+:\n  {\n)" "\\1${first}" script "${ESF_LINK_SCRIPT}")
  set(ld ${CMAKE_BINARY_DIR}/code-order/${target}.ld)
  file(CONFIGURE OUTPUT ${ld} CONTENT "${script}\n" @ONLY)
  target_link_options(${target} PRIVATE LINKER:-T,${ld})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ld})
endfunction()
