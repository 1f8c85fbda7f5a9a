; ZKEYS.COM, the DOS tests' resident harness: "ZKEYS KEYS.BIN SNAPS.BIN" loads the key words
; of KEYS.BIN (little-endian BIOS key words, scan code * 256 + character) and stays resident
; on INT 16h. Each time the program waits for a key (its keyboard checks find none for two
; timer ticks in a row), the harness appends one record to SNAPS.BIN and then types the next
; key into the BIOS keyboard buffer (INT 16h function 05h). With the keys used up it types no
; more. At load it also does the one CMOS test of an AT's POST that DOSBox's BIOS leaves out
; (post_checksum_test). Written from DOS's and the BIOS's documented interfaces only.
;
; Three key words are not keys but what a user or DOS does to the program at that wait:
;   FF01h  Ctrl+Break as the BIOS's keyboard routine gives it: INT 1Bh, then the word 0000h
;          in the keyboard buffer
;   FF02h  Ctrl+C as DOS gives it: INT 23h
;   FF03h  a critical error as DOS reports it: the INT 24h vector called for drive A: not ready
;          on a read (fail, retry and ignore allowed); its answer in AL goes into every later
;          record
;
; A record, 4608 bytes: "SNAP", the step (word), the video mode (byte), the columns (byte),
; the rows less one (byte), the cursor's row and column, its end and start lines (bytes), the
; BIOS tick count (dword), the RTC's bytes 00h-3Fh read through ports 70h/71h, then the 4000
; bytes of B800:0000; then, at 4096: the vectors 08h, 1Bh, 23h and 24h (offset, segment), the
; last critical-error answer (byte, FFh: none asked), and, in the record DOS's exit call
; makes, the exit code (byte); the rest zero.
;
; Two records of other marks: "MACH", written at load (MACHINE_BYTES), holds what the machine answers the
; program's disk views (below, machine_record), and "EXIT", a snapshot made when a program
; calls INT 21h 4Ch (the first such call after load: ZELTIR's own).
BITS 16
CPU 386
ORG 0x100

RECORD_BYTES  equ 4608
SCREEN_AT     equ 96
EXTRA_AT      equ 4096
MAX_KEYS      equ 1024
TABLE_BYTES   equ 8192      ; of each fixed-disk table: the 255 types' entries either side
TABLE_BEFORE  equ 4096
MACHINE_BYTES equ 256 + 2 * TABLE_BYTES

KEY_BREAK     equ 0xFF01
KEY_CTRL_C    equ 0xFF02
KEY_CRITICAL  equ 0xFF03

start:
    jmp install

old_int16:      dd 0
old_int21:      dd 0
in_harness:     db 0
exit_seen:      db 0
critical_answer: db 0xFF
streak:         db 0          ; keyboard checks found empty since the last key
streak_tick:    dw 0          ; the tick count when the streak began
key_count:      dw 0
key_next:       dw 0
step:           dw 0
indos:          dd 0          ; DOS's busy flag
snap_name:      times 80 db 0

; The harness's own INT 16h.
int16:
    cmp byte [cs:in_harness], 0
    jne .chain
    cmp ah, 0x00
    je .wait_request
    cmp ah, 0x01
    je .wait_request
    cmp ah, 0x10
    je .wait_request
    cmp ah, 0x11
    jne .chain
.wait_request:
    push ax
    and ah, 0x10
    inc ah                    ; 01h or 11h: is a key there?
    pushf
    call far [cs:old_int16]
    pop ax
    jnz .key_there
    call waiting
    test ah, 0x0F
    jnz .chain                ; a check: it has its answer
    sti                       ; a read waits here, not in the BIOS, so that the steps go on
    hlt
    jmp short .wait_request
.chain:
    jmp far [cs:old_int16]
.key_there:
    mov byte [cs:streak], 0
    jmp short .chain

; The harness's own INT 21h: the first exit call after load is recorded as it is made.
int21:
    cmp ah, 0x4C
    jne .chain
    cmp byte [cs:in_harness], 0
    jne .chain
    cmp byte [cs:exit_seen], 0
    jne .chain
    mov byte [cs:exit_seen], 1
    push ds
    push es
    pushad
    push cs
    pop ds
    mov byte [in_harness], 1
    push ax
    call snapshot
    pop ax
    mov dword [record], 'EXIT'
    mov [record + EXTRA_AT + 17], al
    call write_record
    mov byte [in_harness], 0
    popad
    pop es
    pop ds
.chain:
    jmp far [cs:old_int21]

; The program found no key. Two timer ticks of that is a wait: a step.
waiting:
    push ds
    push es
    pushad
    push cs
    pop ds
    mov byte [in_harness], 1
    xor ax, ax
    mov es, ax
    mov ax, [es:0x46C]
    cmp byte [streak], 0
    jne .counting
    mov byte [streak], 1
    mov [streak_tick], ax
    jmp .done
.counting:
    sub ax, [streak_tick]
    cmp ax, 2
    jb .done
    mov ax, [key_next]
    cmp ax, [key_count]
    ja .done                  ; the last record is written, the keys are used up
    les bx, [indos]
    cmp byte [es:bx], 0
    jne .done                 ; not inside DOS
    mov byte [streak], 0
    call snapshot
    call write_record
    inc word [step]
    mov bx, [key_next]
    inc word [key_next]
    cmp bx, [key_count]
    jae .done
    shl bx, 1
    mov cx, [keys + bx]
    cmp cx, KEY_BREAK
    je .break
    cmp cx, KEY_CTRL_C
    je .ctrl_c
    cmp cx, KEY_CRITICAL
    je .critical
.type:
    mov ah, 0x05
    pushf
    call far [old_int16]
.done:
    mov byte [in_harness], 0
    popad
    pop es
    pop ds
    ret
.break:
    int 0x1B
    xor cx, cx
    jmp .type
.ctrl_c:
    int 0x23
    jmp .done
.critical:
    mov ax, 0x3800            ; a read, in DOS's area; fail, retry and ignore allowed; drive A:
    mov di, 0x0002            ; drive not ready
    xor bp, bp
    xor si, si
    int 0x24
    mov [critical_answer], al
    jmp .done

snapshot:
    push cs
    pop es
    mov di, record
    mov cx, RECORD_BYTES / 2
    xor ax, ax
    cld
    rep stosw
    pushf
    cli
    mov dword [record], 'SNAP'
    mov ax, [step]
    mov [record + 4], ax
    push ds
    xor ax, ax
    mov ds, ax
    mov al, [0x449]           ; mode
    mov ah, [0x44A]           ; columns
    mov [es:record + 6], ax
    mov al, [0x484]           ; rows less one
    mov [es:record + 8], al
    mov ax, [0x450]           ; cursor of page 0: column, row
    mov [es:record + 9], ah
    mov [es:record + 10], al
    mov ax, [0x460]           ; cursor lines: end, start
    mov [es:record + 11], ax
    mov eax, [0x46C]
    mov [es:record + 13], eax
    pop ds
    xor cx, cx
.cmos:
    mov al, cl
    out 0x70, al
    in al, 0x71
    mov bx, cx
    mov [record + 17 + bx], al
    inc cx
    cmp cx, 64
    jb .cmos
    mov al, 0x0D              ; the index back on a register that reads harmlessly
    out 0x70, al
    push ds
    mov ax, 0xB800
    mov ds, ax
    xor si, si
    mov di, record + SCREEN_AT
    mov cx, 2000
    rep movsw
    pop ds
    mov di, record + EXTRA_AT
    call vectors_of_the_program
    mov al, [critical_answer]
    mov [record + EXTRA_AT + 16], al
    popf
    ret

; The vectors 08h, 1Bh, 23h and 24h from the vector table to ES:DI.
vectors_of_the_program:
    push ds
    xor ax, ax
    mov ds, ax
    mov eax, [0x08 * 4]
    stosd
    mov eax, [0x1B * 4]
    stosd
    mov eax, [0x23 * 4]
    stosd
    mov eax, [0x24 * 4]
    stosd
    pop ds
    ret

write_record:
    mov si, record
    mov cx, RECORD_BYTES
; The same for the CX bytes at SI.
write_buffer:
    push cx
    mov dx, snap_name
    mov ax, 0x3D01            ; open for writing
    int 0x21
    pop cx
    jc .none
    mov bx, ax
    push cx
    mov ax, 0x4202            ; to the end
    xor cx, cx
    xor dx, dx
    int 0x21
    pop cx
    mov ah, 0x40
    mov dx, si
    int 0x21
    mov ah, 0x3E
    int 0x21
.none:
    ret

record:
keys equ record + RECORD_BYTES
resident_end equ keys + MAX_KEYS * 2
machine equ resident_end      ; the "MACH" record is made beyond what stays resident

; ---- installation (not resident) ---------------------------------------------------------
install:
    ; The two names from the command tail.
    mov si, 0x81
    call skip_blanks
    mov di, keys_name
    call copy_word
    call skip_blanks
    mov di, snap_name
    call copy_word
    cmp byte [snap_name], 0
    je usage

    ; The keys.
    mov dx, keys_name
    mov ax, 0x3D00
    int 0x21
    jc usage
    mov bx, ax
    mov ah, 0x3F
    mov cx, MAX_KEYS * 2
    mov dx, keys
    int 0x21
    jc usage
    shr ax, 1
    mov [key_count], ax
    mov ah, 0x3E
    int 0x21

    ; A fresh record file.
    mov dx, snap_name
    xor cx, cx
    mov ah, 0x3C
    int 0x21
    jc usage
    mov bx, ax
    mov ah, 0x3E
    int 0x21

    call post_checksum_test
    call machine_record

    mov ah, 0x34
    int 0x21
    mov [indos], bx
    mov [indos + 2], es
    mov ax, 0x3516
    int 0x21
    mov [old_int16], bx
    mov [old_int16 + 2], es
    mov dx, int16
    mov ax, 0x2516
    int 0x21
    mov ax, 0x3521
    int 0x21
    mov [old_int21], bx
    mov [old_int21 + 2], es
    mov dx, int21
    mov ax, 0x2521
    int 0x21

    mov dx, (resident_end - $$ + 0x100 + 15) / 16
    mov ax, 0x3100
    int 0x21

usage:
    mov dx, usage_text
    mov ah, 0x09
    int 0x21
    mov ax, 0x4C01
    int 0x21

; The "MACH" record: what this machine answers where the program's disk views ask, and the
; vectors the program must leave as it found them.
;    4  the vectors 08h, 1Bh, 23h and 24h (offset, segment)
;   20  the vectors 41h and 46h
;   28  INT 13h 08h for drive 80h: flags, AX, BX, CX, DX (words)
;   38  the same for drive 81h
;   48  INT 21h 440Dh, CX 0860h (get device parameters) for C:: flags, AX, then the 40-byte
;       block (its first byte 00h on the call)
;   92  the same for D:
;  136  the cursor's end and start lines
;  256  of the table at INT 41h, TABLE_BYTES from TABLE_BEFORE before its offset (in its
;       segment, the offset wrapping); at 256 + TABLE_BYTES the same of INT 46h's
machine_record:
    push cs
    pop es
    mov di, machine
    mov cx, MACHINE_BYTES / 2
    xor ax, ax
    cld
    rep stosw
    mov dword [machine], 'MACH'
    mov di, machine + 4
    call vectors_of_the_program
    push ds
    xor ax, ax
    mov ds, ax
    mov eax, [0x41 * 4]
    mov [es:machine + 20], eax
    mov eax, [0x46 * 4]
    mov [es:machine + 24], eax
    mov ax, [0x460]
    mov [es:machine + 136], ax
    pop ds
    mov dl, 0x80
    mov di, machine + 28
    call disk_parameters
    mov dl, 0x81
    mov di, machine + 38
    call disk_parameters
    mov bl, 3
    mov di, machine + 48
    call device_parameters
    mov bl, 4
    mov di, machine + 92
    call device_parameters
    mov bx, 20
    mov di, machine + 256
    call copy_table
    mov bx, 24
    mov di, machine + 256 + TABLE_BYTES
    call copy_table
    mov si, machine
    mov cx, MACHINE_BYTES
    call write_buffer
    ret

; INT 13h 08h for drive DL, its answer to DI.
disk_parameters:
    push di
    push es
    mov ah, 0x08
    xor di, di
    mov es, di
    int 0x13
    pushf
    pop si
    pop es
    pop di
    mov [di], si
    mov [di + 2], ax
    mov [di + 4], bx
    mov [di + 6], cx
    mov [di + 8], dx
    ret

; INT 21h 440Dh 0860h for drive BL (1 = A:), the flags, AX and the block to DI.
device_parameters:
    lea dx, [di + 4]
    mov ax, 0x440D
    mov cx, 0x0860
    int 0x21
    pushf
    pop si
    mov [di], si
    mov [di + 2], ax
    ret

; TABLE_BYTES of the table whose vector the record holds at BX, to DI.
copy_table:
    push ds
    mov si, [machine + bx]
    sub si, TABLE_BEFORE
    mov ds, [machine + bx + 2]
    mov cx, TABLE_BYTES
    rep movsb
    pop ds
    ret

; DOSBox's BIOS runs no CMOS diagnosis at start; an AT's POST sets bit 6 of 0Eh when the sum of
; 10h-2Dh is not the word at 2Eh-2Fh. The harness does that test once, so that DOSBox's chip
; holds what the same bytes give on an AT.
post_checksum_test:
    xor bx, bx
    mov cl, 0x10
.sum:
    mov al, cl
    out 0x70, al
    in al, 0x71
    xor ah, ah
    add bx, ax
    inc cl
    cmp cl, 0x2E
    jb .sum
    mov al, 0x2E
    out 0x70, al
    in al, 0x71
    mov dh, al
    mov al, 0x2F
    out 0x70, al
    in al, 0x71
    mov dl, al
    cmp bx, dx
    je .done
    mov al, 0x0E
    out 0x70, al
    in al, 0x71
    or al, 0x40
    mov ah, al
    mov al, 0x0E
    out 0x70, al
    mov al, ah
    out 0x71, al
.done:
    mov al, 0x0D
    out 0x70, al
    ret

skip_blanks:
    cmp byte [si], ' '
    jne .done
    inc si
    jmp skip_blanks
.done:
    ret

copy_word:
    lodsb
    cmp al, ' '
    jbe .end
    stosb
    jmp copy_word
.end:
    dec si
    mov byte [di], 0
    ret

keys_name:  times 80 db 0
usage_text: db "usage: ZKEYS KEYS.BIN SNAPS.BIN", 13, 10, "$"
