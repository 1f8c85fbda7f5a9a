# A boot sector that writes CMOS bytes 00h-7Fh, read through ports 70h/71h, as 256 hex digits and
# a newline to port E9h (Bochs's port_e9_hack, QEMU's isa-debugcon), then ends the emulator:
# QEMU through its isa-debug-exit device at F4h, Bochs through its shutdown port 8900h.
.code16
.globl _start
_start:
  cli
  xor %ax,%ax
  mov %ax,%ds
  mov %ax,%ss
  mov $0x7c00,%sp
  xor %cl,%cl
1: mov %cl,%al
  out %al,$0x70
  in $0x71,%al
  mov %al,%ch
  shr $4,%al
  call hex
  mov %ch,%al
  and $0x0f,%al
  call hex
  inc %cl
  cmp $0x80,%cl
  jb 1b
  mov $0x0a,%al
  out %al,$0xe9
#include "shutdown.inc"
hex:
  cmp $10,%al
  jb 5f
  add $('A'-'0'-10),%al
5: add $'0',%al
  out %al,$0xe9
  ret
sd: .asciz "Shutdown"
.org 510
.byte 0x55,0xaa
