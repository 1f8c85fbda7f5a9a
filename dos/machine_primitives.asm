; The real machine's operations behind the program side (dos_machine.cpp): ports, far copies,
; transfers of control with a register block, the interrupt flag, the busy loop and the
; coprocessor's instructions. Called from g++ -m16 code: arguments on the stack in 32-bit slots
; after a 32-bit return address; EBX, ESI, EDI, EBP, DS and ES are kept.
BITS 16
CPU 386

; pc::Registers, field by field.
R_AX    equ 0
R_BX    equ 2
R_CX    equ 4
R_DX    equ 6
R_SI    equ 8
R_DI    equ 10
R_BP    equ 12
R_DS    equ 18
R_ES    equ 20

ARG0 equ 8   ; after PUSH EBP / MOV EBP, ESP
ARG1 equ 12
ARG2 equ 16
ARG3 equ 20
ARG4 equ 24

section .text

global dos_in8, dos_in16, dos_out8, dos_out16
dos_in8:
    mov dx, [esp+4]
    in al, dx
    movzx eax, al
    o32 ret
dos_in16:
    mov dx, [esp+4]
    in ax, dx
    movzx eax, ax
    o32 ret
dos_out8:
    mov dx, [esp+4]
    mov al, [esp+8]
    out dx, al
    o32 ret
dos_out16:
    mov dx, [esp+4]
    mov ax, [esp+8]
    out dx, ax
    o32 ret

; void dos_far_move(from_segment, from_offset, to_segment, to_offset, count): a forward string
; move, first byte first; both offsets step within their segments.
global dos_far_move
dos_far_move:
    push ebp
    mov ebp, esp
    push esi
    push edi
    push ds
    push es
    mov es, [ebp+ARG2]
    mov di, [ebp+ARG3]
    mov cx, [ebp+ARG4]
    mov si, [ebp+ARG1]
    mov ds, [ebp+ARG0]
    cld
    rep movsb
    pop es
    pop ds
    pop edi
    pop esi
    pop ebp
    o32 ret

; uint32_t dos_flags(void)
global dos_flags
dos_flags:
    pushf
    pop ax
    movzx eax, ax
    o32 ret

; void dos_set_interrupt_flag(enabled)
global dos_set_interrupt_flag
dos_set_interrupt_flag:
    cmp dword [esp+4], 0
    je .clear
    sti
    o32 ret
.clear:
    cli
    o32 ret

; void dos_cpu_loop(count): that many LOOP instructions.
global dos_cpu_loop
dos_cpu_loop:
    mov ecx, [esp+4]
    jecxz .done
.again:
    a32 loop .again
.done:
    o32 ret

; uint32_t dos_transfer(kind, target, pc::Registers* regs): control to code that is not the
; program's, with the registers of the block, which gets the registers it returns with; the
; result is the flags then. kind 0: INT target (the vector's number); 1: a far call of target
; (segment << 16 | offset); 2: PUSHF and a far call, as a hooked handler chains; 3: a far jump.
; Everything of the call lives on the stack, so that an interrupt routine that makes a call of
; its own in between changes nothing of this one.
global dos_transfer
dos_transfer:
    push ebp
    mov ebp, esp
    push ebx
    push esi
    push edi
    push ds
    push es
    mov eax, [ebp+ARG1]
    mov ecx, [ebp+ARG0]
    mov bx, back
    test cx, cx
    jnz .have_target
    ; INT n: its vector, and where it returns to (25h and 26h leave the caller's flags on the
    ; stack).
    cmp al, 0x25
    je .leaves_flags
    cmp al, 0x26
    jne .vector
.leaves_flags:
    mov bx, back_over_flags
.vector:
    movzx di, al
    shl di, 2
    xor dx, dx
    mov es, dx
    mov eax, [es:di]
.have_target:
    mov si, [ebp+ARG2]
    push si
    cmp cx, 1
    je .frame
    cmp cx, 3
    je .target
    pushf
.frame:
    push cs
    push bx
.target:
    push eax
    test cx, cx
    jnz .load
    cli                        ; INT clears the interrupt flag; the pushed flags keep the caller's
.load:
    mov ax, [si+R_AX]
    mov bx, [si+R_BX]
    mov cx, [si+R_CX]
    mov dx, [si+R_DX]
    mov di, [si+R_DI]
    mov bp, [si+R_BP]
    mov es, [si+R_ES]
    mov ds, [si+R_DS]
    mov si, [ss:si+R_SI]
    retf

back_over_flags:
    pushf
    push bp
    mov bp, sp
    push ax
    mov ax, [bp+2]
    mov [bp+4], ax
    pop ax
    pop bp
    add sp, 2
    jmp short flags_kept
back:
    pushf
flags_kept:
    push ds
    push si
    push bp
    mov bp, sp                 ; bp, si, ds, flags, then the block's address
    push ss
    pop ds
    mov si, [bp+8]
    mov [si+R_AX], ax
    mov [si+R_BX], bx
    mov [si+R_CX], cx
    mov [si+R_DX], dx
    mov [si+R_DI], di
    mov [si+R_ES], es
    mov ax, [bp+0]
    mov [si+R_BP], ax
    mov ax, [bp+2]
    mov [si+R_SI], ax
    mov ax, [bp+4]
    mov [si+R_DS], ax
    mov ax, [bp+6]
    mov [si+24], ax            ; flags
    add sp, 10
    movzx eax, ax
    pop es
    pop ds
    pop edi
    pop esi
    pop ebx
    pop ebp
    o32 ret

; The coprocessor. FNSTCW stores nothing when no coprocessor answers.
global dos_fninit, dos_fnstcw, dos_fldcw, dos_fdisi, dos_infinities_compare_equal
dos_fninit:
    fninit
    o32 ret
dos_fnstcw:                    ; void dos_fnstcw(uint16_t* word)
    mov eax, [esp+4]
    fnstcw [eax]
    o32 ret
dos_fldcw:                     ; void dos_fldcw(const uint16_t* word)
    mov eax, [esp+4]
    fldcw [eax]
    o32 ret
dos_fdisi:
    db 0xDB, 0xE1              ; FDISI: the 8087's; a no-op on the later ones
    o32 ret
dos_infinities_compare_equal:  ; uint32_t: 1 when +inf and -inf compare equal
    fld1
    fldz
    fdivp st1, st0
    fld st0
    fchs
    fcompp
    fnstsw ax
    sahf
    mov eax, 0
    jne .done
    inc eax
.done:
    o32 ret

; uint32_t dos_code_segment(void)
global dos_code_segment
dos_code_segment:
    mov ax, cs
    movzx eax, ax
    o32 ret
