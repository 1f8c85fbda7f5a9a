#!/usr/bin/env bash
# Makes the emulators' CMOS fixtures of tests/cmos_tool/fixtures: each emulator started headless
# with known memory, processors, boot order and disks boots cmos_dump.S from a diskette, which
# reads CMOS 00h-7Fh through ports 70h/71h after the BIOS's POST; its 128 bytes are the fixture.
# Needs bochs, bochsbios, seabios, vgabios, qemu-system-x86 and gcc. Run it again only to
# measure anew (the clock bytes differ from run to run).
set -euo pipefail
. "$(dirname "$0")/emulators.sh"
out=${1:-$EMULATORS_DIR/../cmos_tool/fixtures}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
build_sector dump.bin cmos_dump.S
floppy_image floppy.img dump.bin
# Empty disks: no boot signature, so each BIOS goes on to the diskette.
truncate -s $((20 * 16 * 63 * 512)) small.img
truncate -s $((2000 * 16 * 63 * 512)) large.img

fixture() {
  local name=$1 hex
  hex=$(grep -aoE '^[0-9A-F]{256}' | head -n 1)
  [ ${#hex} -eq 256 ] || { echo "make_fixtures: $name: no dump from the guest" >&2; exit 1; }
  echo "$hex" | xxd -r -p >"$out/$name"
  echo "$name"
}

run_qemu -m 4G -smp 4 -boot order=ad -drive file=floppy.img,format=raw,if=floppy | fixture qemu-4g-smp4-boot-ad.bin
run_qemu -m 64M -smp 2 -boot order=cda -drive file=floppy.img,format=raw,if=floppy \
  -drive file=small.img,format=raw,if=ide,index=0 -drive file=large.img,format=raw,if=ide,index=1 |
  fixture qemu-64m-smp2-boot-cda-disks.bin
run_bochs "$BOCHS_BIOS" "megs: 256" "floppya: 1_44=floppy.img, status=inserted" "boot: floppy, disk" |
  fixture bochs-256m-bochsbios.bin
run_bochs "$SEABIOS" "megs: 64" "floppya: 1_44=floppy.img, status=inserted" \
  "ata0-master: type=disk, path=small.img, mode=flat, cylinders=20, heads=16, spt=63" \
  "ata0-slave: type=disk, path=large.img, mode=flat, cylinders=2000, heads=16, spt=63" \
  "boot: disk, floppy" | fixture bochs-64m-disks-seabios.bin
