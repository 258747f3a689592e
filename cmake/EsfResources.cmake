# Embeds the resources of one image (schemas, registry scripts, dialog templates, menus ...) into it.
# The list file holds one line per resource: TYPE ID PATH (path relative to the list's folder); '#'
# starts a comment. Makes the object library `target`, which the image links. With COMPACT_XSD each
# "XSD" resource is also embedded as an "XSDC" resource of the same id in the form the schemas are
# compiled in, which the tool target xsd_compact makes at build time.
function(esf_embed_resources target list_file)
  cmake_parse_arguments(PARSE_ARGV 2 L "COMPACT_XSD" "" "")
  get_filename_component(base ${list_file} DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines)
  set(asm "")
  set(asm_read "")
  set(decls "")
  set(entries "")
  set(deps "")
  set(generated "")
  set(n 0)
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX MATCH "^([^ \t]+)[ \t]+([0-9]+)[ \t]+(.+)$" m "${line}")
    if(NOT m)
      message(FATAL_ERROR "${list_file}: bad line: ${line}")
    endif()
    set(type ${CMAKE_MATCH_1})
    set(id ${CMAKE_MATCH_2})
    set(path ${base}/${CMAKE_MATCH_3})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${list_file}: missing file ${path}")
    endif()
    set(embedded "${type};${id};${path}")
    if(L_COMPACT_XSD AND type STREQUAL "XSD")
      get_filename_component(name ${path} NAME)
      set(compact ${CMAKE_CURRENT_BINARY_DIR}/xsd_compact/${name})
      add_custom_command(OUTPUT ${compact} COMMAND xsd_compact ${path} ${compact} DEPENDS xsd_compact ${path}
        COMMENT "Compacting ${name}" VERBATIM)
      list(APPEND generated ${compact})
      list(APPEND embedded "XSDC;${id};${compact}")
    endif()
    while(embedded)
      list(POP_FRONT embedded type id path)
      list(APPEND deps ${path})
      # The compacted schemas and the small resources lie together, apart from the published texts: a command
      # reads only the former, and the pages the kernel maps around each one read are then the neighbours it
      # also reads (a dialog among the texts brought in the blocks of texts around it).
      if(NOT (L_COMPACT_XSD AND type STREQUAL "XSD"))
        set(into asm_read)
      else()
        set(into asm)
      endif()
      string(APPEND ${into} "  .global esf_res_${n}_begin\n  .global esf_res_${n}_end\n  .hidden esf_res_${n}_begin\n  .hidden esf_res_${n}_end\n  .balign 16\nesf_res_${n}_begin:\n  .incbin \"${path}\"\nesf_res_${n}_end:\n  .byte 0\n")
      string(APPEND decls "extern \"C\" const unsigned char esf_res_${n}_begin[], esf_res_${n}_end[];\n")
      string(APPEND entries "    {L\"${type}\", ${id}, esf_res_${n}_begin, static_cast<size_t>(esf_res_${n}_end - esf_res_${n}_begin)},\n")
      math(EXPR n "${n} + 1")
    endwhile()
  endforeach()

  set(gen_s ${CMAKE_CURRENT_BINARY_DIR}/${target}.S)
  set(gen_cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  file(CONFIGURE OUTPUT ${gen_s} CONTENT "  .section .rodata\n${asm_read}${asm}  .section .note.GNU-stack,\"\",@progbits\n")
  file(CONFIGURE OUTPUT ${gen_cpp} CONTENT "// Generated from ${list_file}.
#include \"platform/base/resource.h\"
${decls}
namespace {
const ResourceEntry kEntries[] = {
${entries}    {nullptr, 0, nullptr, 0}};

// Registers the table under the handle of the image that holds it, so that the image's own
// resource look-ups find it and another image's do not.
struct Registrar {
  Registrar() { RegisterModuleResources(ModuleHandleOf(kEntries), kEntries, ${n}); }
  ~Registrar() { UnregisterModuleResources(ModuleHandleOf(kEntries)); }
} registrar;
}  // namespace
")
  set_source_files_properties(${gen_s} PROPERTIES OBJECT_DEPENDS "${deps}")
  add_library(${target} OBJECT ${gen_s} ${gen_cpp} ${generated})
  target_link_libraries(${target} PRIVATE platform)
endfunction()
