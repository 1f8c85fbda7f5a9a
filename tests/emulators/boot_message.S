# A boot sector that says which medium it was booted from (MESSAGE, given when it is built) on
# port E9h, then ends the emulator as cmos_dump.S does.
.code16
.globl _start
_start:
  cli
  xor %ax,%ax
  mov %ax,%ds
  mov $0x7c00+(message-_start),%si
1: lodsb
  test %al,%al
  jz 2f
  out %al,$0xe9
  jmp 1b
2:
#include "shutdown.inc"
message: .ascii MESSAGE
  .byte 0x0a, 0
sd: .asciz "Shutdown"
.org 510
.byte 0x55,0xaa
