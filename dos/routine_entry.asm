; The entries of the program's routines at interrupt vectors (the screen clock's timer routine).
; An interrupt arrives between any two instructions: in the program, in DOS or the BIOS on its
; behalf, or in another program's code, with any segments, any stack and the direction flag as
; that code left it. The entry clears the direction flag (the compiler's code assumes it
; clear), reaches the program's data, runs on a stack of its own unless the program's stack is
; the one in use, and is never entered twice at once: a second entry while one runs returns at
; once.
BITS 16
CPU 386

ROUTINES        equ 4
BLOCK_BYTES     equ 28     ; pc::Registers, rounded up to a dword
ROUTINE_STACK   equ 2048

extern dos_run_routine     ; void dos_run_routine(uint32_t index, pc::Registers* regs)
global dos_routine_entry, dos_code_data_segment

section .text

; The program's data segment, where the entry finds it with nothing else known: in the code.
dos_code_data_segment: dw 0

; uint32_t dos_routine_entry(index): the offset of routine `index`'s entry in the code segment.
dos_routine_entry:
    mov eax, [esp+4]
    imul eax, eax, entry_1 - entry_0
    add eax, entry_0
    o32 ret

entry_0: push word 0
         jmp near routine_common
entry_1: push word 1
         jmp near routine_common
         push word 2
         jmp near routine_common
         push word 3
         jmp near routine_common

routine_common:
    push ds
    push es
    pushad
    cld
    mov ax, [cs:dos_code_data_segment]
    mov ds, ax
    mov es, ax
    cmp byte [busy], 0
    jne .leave
    mov byte [busy], 1
    mov bp, sp
    movzx esi, word [ss:bp+36]     ; the index pushed by the entry
    mov [saved_ss], ss
    mov [saved_esp], esp
    mov bx, ss
    cmp bx, ax
    je .program_stack
    mov ss, ax                     ; interrupts are off, and MOV SS holds them for one more
    mov esp, routine_stack + ROUTINE_STACK
    jmp short .run
.program_stack:
    movzx esp, sp                  ; the compiler's code addresses the stack through ESP
.run:
    sub esp, BLOCK_BYTES
    mov edi, esp
    push edi
    mov ecx, BLOCK_BYTES / 2
    xor ax, ax
    push es
    push ss
    pop es
    a32 rep stosw
    pop es
    pop edi
    mov word [edi+24], 0x0002      ; flags: interrupts off, as the entry runs
    push edi
    push esi
    call dword dos_run_routine
    add esp, 8 + BLOCK_BYTES
    mov ss, [saved_ss]
    mov esp, [saved_esp]
    mov byte [busy], 0
.leave:
    popad
    pop es
    pop ds
    add sp, 2
    iret

section .bss
busy:       resb 1
alignb 4
saved_esp:  resd 1
saved_ss:   resw 1
alignb 16
routine_stack: resb ROUTINE_STACK
