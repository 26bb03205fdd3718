# SPDX-License-Identifier: MIT
# embed_resources(<target> NAME <name> FILE <path> [NAME <name> FILE <path>]...)
#
# Links the files into <target> as named, read-only resources. The bytes go in
# through the assembler's .incbin, so no hex dump is ever generated or committed;
# toolkit/resources.cpp finds them by name in the table this emits.
function(embed_resources target)
    # The table's layout follows the target: ELF with 8-byte addresses; for Windows, COFF
    # sections ("dr": read-only data), 4-byte addresses on 32-bit x86, where C names carry a
    # leading underscore.
    set(rodata_section ".section .rodata.zoom_resources,\"a\"")
    set(table_section ".section .data.rel.ro.zoom_resources,\"aw\"")
    set(stack_note "    .section .note.GNU-stack,\"\",@progbits\n")
    set(address ".quad")
    set(table_symbol zoom_resource_table)
    if(WIN32)
        set(rodata_section ".section .rdata$zoom_resources,\"dr\"")
        set(table_section ".section .rdata$zoom_resource_table,\"dr\"")
        set(stack_note "")
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            set(address ".long")
            set(table_symbol _zoom_resource_table)
        endif()
    endif()
    set(entries "")
    set(names "")
    set(blobs "")
    set(deps "")
    set(index 0)
    list(LENGTH ARGN count)
    while(index LESS count)
        list(GET ARGN ${index} keyword_name)
        math(EXPR index "${index} + 1")
        list(GET ARGN ${index} name)
        math(EXPR index "${index} + 1")
        list(GET ARGN ${index} keyword_file)
        math(EXPR index "${index} + 1")
        list(GET ARGN ${index} file)
        math(EXPR index "${index} + 1")
        if(NOT keyword_name STREQUAL "NAME" OR NOT keyword_file STREQUAL "FILE")
            message(FATAL_ERROR "embed_resources: expected NAME <name> FILE <path> pairs")
        endif()
        get_filename_component(file "${file}" ABSOLUTE)
        string(MAKE_C_IDENTIFIER "${name}" id)
        string(APPEND names "res_name_${id}: .asciz \"${name}\"\n")
        string(APPEND blobs "    .balign 16\nres_begin_${id}:\n    .incbin \"${file}\"\nres_end_${id}:\n")
        string(APPEND entries "    ${address} res_name_${id}, res_begin_${id}, res_end_${id}\n")
        list(APPEND deps "${file}")
    endwhile()

    set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.S")
    file(GENERATE OUTPUT "${source}" CONTENT
"    ${rodata_section}
${names}${blobs}
    ${table_section}
    .balign 8
    .globl ${table_symbol}
${table_symbol}:
${entries}    ${address} 0, 0, 0
${stack_note}")
    enable_language(ASM)
    target_sources(${target} PRIVATE "${source}")
    set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${deps}")
endfunction()
