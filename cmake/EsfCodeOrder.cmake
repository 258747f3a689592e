# The code the commands run, laid out together. The kernel maps a library's code in blocks around each
# page a process reads, so that code scattered over a library brings in most of it for a command that
# runs a fifth of it. A release build gives each function a section of its own, and a library whose list
# cmake/code-order/<target>.txt names the functions the commands run (scripts/code-order writes the lists)
# gets them first, in that order, ahead of the rest of its code. A name the code no longer has matches
# nothing; a function the list does not name keeps its place among the rest.
set(ESF_CODE_ORDER OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT ESF_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ESF_CODE_ORDER ON)
  add_compile_options(-ffunction-sections)
endif()

function(esf_code_order target)
  set(listing ${CMAKE_SOURCE_DIR}/cmake/code-order/${target}.txt)
  if(NOT ESF_CODE_ORDER OR NOT EXISTS ${listing})
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${listing})
  file(STRINGS ${listing} symbols)
  set(script "SECTIONS\n{\n  .text.ordered :\n  {\n")
  foreach(symbol ${symbols})
    if(symbol MATCHES "^[A-Za-z0-9_.$]+$")
      string(APPEND script "    *(.text.${symbol})\n")
    endif()
  endforeach()
  string(APPEND script "  }\n}\nINSERT BEFORE .text;\n")
  set(ld ${CMAKE_BINARY_DIR}/code-order/${target}.ld)
  file(CONFIGURE OUTPUT ${ld} CONTENT "${script}")
  target_link_options(${target} PRIVATE LINKER:-T,${ld})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ld})
endfunction()
