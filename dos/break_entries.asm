; Ctrl+Break (INT 1Bh, from the BIOS's keyboard routine), Ctrl+C (INT 23h, from DOS) and DOS's
; critical-error call (INT 24h). DOS's own answers would end the program with its timer routine
; still in the vector table, or write "Abort, Retry, Fail" over its screen. Here a break only
; asks the program side to end the program at its next call, where it gives back what it
; hooked; a critical error fails the DOS call, so the program's own error box tells the user.
BITS 16
CPU 386

extern dos_code_data_segment, break_requested
global dos_break_entry, dos_critical_error_entry

section .text

dos_break_entry:
    push ds
    push ax
    mov ax, [cs:dos_code_data_segment]
    mov ds, ax
    mov byte [break_requested], 1
    pop ax
    pop ds
    iret

dos_critical_error_entry:
    mov al, 3                  ; fail the call
    iret
