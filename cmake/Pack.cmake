# hv_pack(<target> <name> <file> [<name> <file>] ...)
# Builds an object library that carries the files inside the program, each
# under its ":name", readable through the ordinary file channels. The bytes
# are pulled in by the assembler, so large files cost no compile time.
function(hv_pack target)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR last "${count} - 1")
  set(asm "")
  set(decls "")
  set(regs "")
  set(files "")
  set(index 0)
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} name)
    list(GET pairs ${j} file)
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND files ${file})
    set(sym hv_packed_${target}_${index})
    string(APPEND asm "    \".section .rodata\\n.balign 16\\n.global ${sym}_begin\\n${sym}_begin:\\n.incbin \\\"${file}\\\"\\n.global ${sym}_end\\n${sym}_end:\\n.byte 0\\n.previous\\n\"\n")
    string(APPEND decls "extern \"C\" const unsigned char ${sym}_begin[];\nextern \"C\" const unsigned char ${sym}_end[];\n")
    string(APPEND regs "    hv::RegisterPackedResource(\"${name}\", ${sym}_begin, size_t(${sym}_end - ${sym}_begin));\n")
    math(EXPR index "${index} + 1")
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  file(GENERATE OUTPUT ${out} CONTENT
"// Generated: files packed into the program.
#include \"platform/files.h\"
#include <cstddef>
asm(
${asm});
${decls}
namespace {
struct Registration {
  Registration() {
${regs}  }
} registration;
}
")
  add_library(${target} OBJECT ${out})
  target_link_libraries(${target} PRIVATE hv_platform_system)
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS "${files}")
endfunction()
