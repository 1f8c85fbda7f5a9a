; The start-up of ZELTIR.COM. DOS loads the file at PSP:0100h and enters here with CS = DS =
; ES = SS = the PSP's segment. The code stays in that segment; the data, heap and stack live in
; the 64 KiB segment that begins at the first paragraph after the code (zeltir.ld), so each of
; the two keeps within its own 64 KiB and no offset ever leaves its segment.
BITS 16
CPU 386

extern data_paragraph, bss_start, bss_end, stack_top

; The data segment is 64 KiB: the data, the heap and the stack.
DATA_PARAGRAPHS equ 0x1000
extern dos_main, dos_code_data_segment
global start, program_data_segment

section .startup progbits alloc exec

start:
    cld
    ; The code is 386 code (32-bit instructions in real mode). An 8086 keeps flag bits 12-15
    ; set, a 286 in real mode keeps them clear; only a 386 or later lets them change.
    pushf
    pop ax
    and ax, 0x0FFF
    push ax
    popf
    pushf
    pop ax
    and ax, 0xF000
    cmp ax, 0xF000
    je .no_386
    or ax, 0xF000
    push ax
    popf
    pushf
    pop ax
    test ax, 0xF000
    jz .no_386

    ; The memory DOS gave the program reaches up to the segment at PSP:0002: room for the code,
    ; the data segment and, after a block header, the 64 KiB that lib/machine asks DOS for as
    ; its transfer buffer.
    mov ax, cs
    mov bx, [2]
    sub bx, ax
    cmp bx, data_paragraph + 2 * DATA_PARAGRAPHS + 1
    jb .no_memory

    ; The data segment, and its stack; then the zeroed data.
    add ax, data_paragraph
    cli
    mov ss, ax
    mov esp, stack_top
    sti
    mov es, ax
    mov di, bss_start
    mov cx, bss_end
    sub cx, di
    xor al, al
    rep stosb

    ; The program keeps the memory it uses; the rest goes back to DOS, which gives the
    ; program's further blocks from it.
    mov ax, cs
    mov es, ax
    mov bx, data_paragraph + DATA_PARAGRAPHS
    mov ah, 0x4A
    int 0x21
    jc .no_memory

    mov ax, ss
    mov ds, ax
    mov es, ax
    mov [program_data_segment], ax
    mov [cs:dos_code_data_segment], ax
    xor eax, eax
    xor ebx, ebx
    xor ecx, ecx
    xor edx, edx
    xor esi, esi
    xor edi, edi
    xor ebp, ebp
    call dword dos_main
    mov ah, 0x4C
    int 0x21

.no_386:
    mov dx, needs_386
    jmp short .refuse
.no_memory:
    mov dx, needs_memory
.refuse:
    push cs
    pop ds
    mov ah, 0x09
    int 0x21
    mov ax, 0x4C01
    int 0x21

needs_386:    db "ZELTIR needs a 386 or later.", 13, 10, "$"
needs_memory: db "ZELTIR needs about 171 KB of free conventional memory.", 13, 10, "$"

section .data
program_data_segment: dw 0
