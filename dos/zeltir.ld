/* ZELTIR.COM: the code in the PSP's segment from offset 100h, as DOS loads a .COM; the constant
   and static data, the heap and the stack in a second segment of 64 KiB that starts at the
   first paragraph after the code (DS = SS = ES, set by the start-up). Both limits are checked
   here: a build that would not fit fails to link. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(start)

STACK_SIZE = 0x2000;
/* The window records and their saved cells come from the heap. */
HEAP_LEAST = 0x8000;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
    }
    . = ALIGN(16);
    code_end = .;
    data_paragraph = code_end >> 4;

    .data 0 : AT(code_end) {
        *(.rodata .rodata.*)
        *(.data .data.*)
        static_constructors = .;
        KEEP(*(.init_array* .ctors*))
        static_constructors_end = .;
        . = ALIGN(16);
    }
    data_image_end = .;
    .bss (NOLOAD) : {
        bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        bss_end = .;
    }
    heap_start = bss_end;
    heap_end = 0x10000 - STACK_SIZE;
    stack_top = 0x10000 - 16;

    /DISCARD/ : { *(.eh_frame* .comment .note* .gcc_except_table* .fini_array* .dtors*) }

    ASSERT(code_end <= 0x10000, "ZELTIR.COM: the code does not fit its 64 KiB segment")
    ASSERT(heap_start + HEAP_LEAST <= heap_end, "ZELTIR.COM: data, heap and stack do not fit their 64 KiB segment")
    ASSERT(static_constructors == static_constructors_end, "ZELTIR.COM: no static constructor runs on DOS")
}
