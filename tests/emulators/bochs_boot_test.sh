#!/usr/bin/env bash
# Images of zeltir-cmos in Bochs, under both of its BIOSes (its own and SeaBIOS): `new --for
# bochs` boots the first time, without a panic, and `set boot=` decides whether the diskette
# or the disk boots; the plain `new` (type 17 through nibble F) stops Bochs's own BIOS.
#   bochs_boot_test.sh ZELTIR_CMOS
# Exits 77 (skipped) where Bochs or one of the BIOSes is not installed.
set -uo pipefail
tool=$(realpath "$1")
. "$(dirname "$0")/emulators.sh"
for need in bochs gcc ld; do command -v "$need" >/dev/null || { echo "skipped: no $need"; exit 77; }; done
for rom in "$BOCHS_BIOS" "$SEABIOS" "$VGA_BIOS"; do [ -f "$rom" ] || { echo "skipped: no $rom"; exit 77; }; done
export LC_ALL=C TZ=UTC
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
build_sector floppy.bin boot_message.S BOOTED-FLOPPY && build_sector disk.bin boot_message.S BOOTED-DISK || exit 1
floppy_image floppy.img floppy.bin
disk_image disk.img disk.bin 20 16 63

failures=0
# boots ROM IMAGE: what the guest said, or Bochs's panic, on a copy of IMAGE (Bochs writes it back).
boots() {
  cp "$2" run.img
  run_bochs "$1" "megs: 32" "cmosimage: file=run.img, rtc_init=image" \
    "floppya: 1_44=floppy.img, status=inserted" \
    "ata0-master: type=disk, path=disk.img, mode=flat, cylinders=20, heads=16, spt=63"
}
expect() {
  local what=$1 want=$2 got=$3
  if [ "$got" = "$want" ]; then echo "ok: $what: $got"
  else echo "FAIL: $what: wanted '$want', got '$got'"; failures=$((failures + 1)); fi
}

"$tool" new --size 128 plain.img || exit 1
expect "plain new under Bochs's BIOS" "BIOS panic" "$(boots "$BOCHS_BIOS" plain.img | grep -o 'BIOS panic' | head -n 1)"

"$tool" new --for bochs --disk-c 20/16/63 fresh.img || exit 1
for rom in "$BOCHS_BIOS" "$SEABIOS"; do
  name=$(basename "$rom")
  expect "new --for bochs under $name" BOOTED-FLOPPY "$(boots "$rom" fresh.img)"
  cp fresh.img set.img
  "$tool" set set.img boot=disk,floppy || exit 1
  expect "boot=disk,floppy under $name" BOOTED-DISK "$(boots "$rom" set.img)"
  "$tool" set set.img boot=floppy,disk || exit 1
  expect "boot=floppy,disk under $name" BOOTED-FLOPPY "$(boots "$rom" set.img)"
done
[ $failures -eq 0 ] && echo "all passed" || { echo "$failures failed"; exit 1; }
