# The emulators as peers, headless and bounded in time: Bochs (Debian's bochs, its BIOS in
# bochsbios and SeaBIOS's in seabios, the VGA BIOS in vgabios) and QEMU with SeaBIOS. The
# guests are the boot sectors beside this file; what they write to port E9h is what they say.
# Sourced by make_fixtures.sh and bochs_boot_test.sh.

EMULATORS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BOCHS_BIOS=/usr/share/bochs/BIOS-bochs-latest
SEABIOS=/usr/share/seabios/bios.bin
VGA_BIOS=/usr/share/bochs/VGABIOS-lgpl-latest

# build_sector OUT SOURCE [MESSAGE]: a 512-byte boot sector of one of the .S files here.
build_sector() {
  local out=$1 source=$2 message=${3-}
  gcc -m32 -c -I"$EMULATORS_DIR" ${message:+-DMESSAGE="\"$message\""} "$EMULATORS_DIR/$source" -o "$out.o" &&
    ld -m elf_i386 -Ttext 0 --oformat binary -o "$out" "$out.o" && rm -f "$out.o"
}

# floppy_image OUT SECTOR; disk_image OUT SECTOR CYLINDERS HEADS SECTORS (sparse)
floppy_image() { cp "$2" "$1" && truncate -s 1474560 "$1"; }
disk_image() { cp "$2" "$1" && truncate -s $(($3 * $4 * $5 * 512)) "$1"; }

# run_bochs ROM CONFIG_LINES...: Bochs with that BIOS and those lines added to a headless
# configuration (no window: its VNC display that waits for no viewer; its debugger told to go
# on). Prints what the guest wrote to port E9h, then Bochs's own panic lines ("BIOS panic",
# "No bootable device"); 60 seconds at most.
run_bochs() {
  local rom=$1 dir
  shift
  dir=$(mktemp -d)
  {
    echo "romimage: file=$rom"
    echo "vgaromimage: file=$VGA_BIOS"
    echo 'display_library: rfb, options="timeout=0"'
    echo "port_e9_hack: enabled=1"
    echo "log: $dir/bochs.log"
    echo "panic: action=fatal"
    echo "speaker: enabled=0"
    printf '%s\n' "$@"
  } >"$dir/bochsrc"
  printf 'c\nquit\n' >"$dir/commands"
  timeout 60 bochs -q -f "$dir/bochsrc" -rc "$dir/commands" </dev/null 2>/dev/null |
    grep -av '^[0-9]\{11\}[ie]\[' | grep -aE '^[A-Z0-9-]+$|BIOS panic|No bootable device' || true
  grep -ahE 'BIOS panic|No bootable device|not a bootable' "$dir/bochs.log" 2>/dev/null || true
  rm -rf "$dir"
}

# run_qemu ARGS...: QEMU's PC with SeaBIOS, no display; prints what the guest wrote to port E9h.
run_qemu() {
  local dir
  dir=$(mktemp -d)
  timeout 60 qemu-system-x86_64 -machine pc -accel tcg -display none -no-user-config -nodefaults \
    -debugcon "file:$dir/e9" -global isa-debugcon.iobase=0xe9 -device isa-debug-exit,iobase=0xf4 "$@" \
    >/dev/null 2>&1 || true
  cat "$dir/e9" 2>/dev/null
  rm -rf "$dir"
}
