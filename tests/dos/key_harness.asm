; ZKEYS.COM, the DOS tests' resident harness: "ZKEYS KEYS.BIN SNAPS.BIN" loads the key words
; of KEYS.BIN (little-endian BIOS key words, scan code * 256 + character) and stays resident
; on INT 16h. Each time the program waits for a key (its keyboard checks find none for two
; timer ticks in a row), the harness appends one record to SNAPS.BIN and then types the next
; key into the BIOS keyboard buffer (INT 16h function 05h). With the keys used up it types no
; more. At load it also does the one CMOS test of an AT's POST that DOSBox's BIOS leaves out
; (post_checksum_test). Written from DOS's and the BIOS's documented interfaces only.
;
; A record, 4096 bytes: "SNAP", the step (word), the video mode (byte), the columns (byte),
; the rows less one (byte), the cursor's row and column, its end and start lines (bytes), the
; BIOS tick count (dword), the RTC's bytes 00h-3Fh read through ports 70h/71h, then the 4000
; bytes of B800:0000; the rest zero.
BITS 16
CPU 386
ORG 0x100

RECORD_BYTES  equ 4096
SCREEN_AT     equ 96
MAX_KEYS      equ 1024

start:
    jmp install

old_int16:      dd 0
in_harness:     db 0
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
    mov ah, 0x05
    pushf
    call far [old_int16]
.done:
    mov byte [in_harness], 0
    popad
    pop es
    pop ds
    ret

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
    popf
    ret

write_record:
    mov dx, snap_name
    mov ax, 0x3D01            ; open for writing
    int 0x21
    jc .none
    mov bx, ax
    mov ax, 0x4202            ; to the end
    xor cx, cx
    xor dx, dx
    int 0x21
    mov ah, 0x40
    mov cx, RECORD_BYTES
    mov dx, record
    int 0x21
    mov ah, 0x3E
    int 0x21
.none:
    ret

record:
keys equ record + RECORD_BYTES
resident_end equ keys + MAX_KEYS * 2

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

    mov dx, (resident_end - $$ + 0x100 + 15) / 16
    mov ax, 0x3100
    int 0x21

usage:
    mov dx, usage_text
    mov ah, 0x09
    int 0x21
    mov ax, 0x4C01
    int 0x21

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
