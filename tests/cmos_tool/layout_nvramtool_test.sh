#!/usr/bin/env bash
# zeltir-cmos show --layout against nvramtool (Debian's coreboot-utils) on the same layout and
# image: the same NAME = VALUE lines. nvramtool grows an image it reads to 256 bytes, so it reads
# a copy; zeltir-cmos reads the image itself and leaves it as it was.
#   layout_nvramtool_test.sh ZELTIR_CMOS
# Exits 77 (skipped) where nvramtool is not installed.
set -uo pipefail
tool=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
nvramtool=$(command -v nvramtool || echo /usr/sbin/nvramtool)
[ -x "$nvramtool" ] || { echo "skipped: no nvramtool"; exit 77; }
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

compare() {
  local layout=$1 image=$2 name
  name="$(basename "$layout") on $(basename "$image")"
  cp "$image" "$work/copy.bin"
  local size_before
  size_before=$(stat -c %s "$image")
  if ! "$nvramtool" -y "$layout" -D "$work/copy.bin" -a >"$work/theirs" 2>&1; then
    echo "FAIL: $name: nvramtool: $(cat "$work/theirs")"; failures=$((failures + 1)); return
  fi
  "$tool" show --layout "$layout" "$image" | grep -v '^checksum of ' >"$work/ours"
  if diff -u "$work/theirs" "$work/ours"; then echo "ok: $name: $(wc -l <"$work/ours") entries agree"
  else echo "FAIL: $name"; failures=$((failures + 1)); fi
  [ "$(stat -c %s "$image")" = "$size_before" ] || { echo "FAIL: $name: the image was resized"; failures=$((failures + 1)); }
}

for image in "$here"/fixtures/bochs-*.bin; do compare "$here/../../layouts/bochs.layout" "$image"; done
# Every type of entry, texts and numbers past 40h, on an image that carries them.
"$tool" new --for bochs --memory 8G --disk-c 4161/16/63 --boot disk,cdrom,floppy --size 128 "$work/made.bin"
"$tool" set "$work/made.bin" byte:50=5A byte:51=45 byte:52=4C byte:53=54 byte:54=49 byte:55=52 byte:60=A5 byte:61=3C
compare "$here/fixtures/types.layout" "$work/made.bin"
compare "$here/../../layouts/bochs.layout" "$work/made.bin"
[ $failures -eq 0 ] && echo "all passed" || { echo "$failures failed"; exit 1; }
