#!/bin/sh
# The guest's /init (busybox): the checks of tests/vm/run on a real kernel's nvram driver. Each
# check prints "VM ok: ..." or "VM FAIL: ..."; "VM key-wait NAME" asks the host for its keys.
# The first boot finds the CMOS checksum QEMU leaves (none) and ends in a reboot; the second,
# after SeaBIOS has run again, reads the bytes once more and powers off.
export PATH=/bin:/sbin TERM=vt100 TERMINFO=/usr/share/terminfo LANG=C HOME=/root
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev 2>/dev/null
mkdir -p /tmp && mount -t tmpfs tmpfs /tmp
stty -F /dev/ttyS0 rows 25 cols 80
# A user who is not root, for the refusals of permission.
mkdir -p /etc
echo "root:x:0:0:root:/root:/bin/sh" >/etc/passwd
echo "user:x:1000:1000:user:/tmp:/bin/sh" >>/etc/passwd
printf 'root:x:0:\nuser:x:1000:\n' >/etc/group

ok() { echo "VM ok: $*"; }
fail() { echo "VM FAIL: $*"; }
# expect CODE TEXT COMMAND...: the exit code and a text of its output (both streams)
expect() {
    want=$1 text=$2
    shift 2
    out=$("$@" 2>&1)
    code=$?
    echo "$ $* -> $code"
    echo "$out"
    if [ "$code" = "$want" ] && echo "$out" | grep -qF -- "$text"; then ok "$* exits $want with '$text'"
    else fail "$* exited $code, wanted $want with '$text'"; fi
}
# the same for zeltir, which needs a terminal before it says anything
expect_zeltir() {
    want=$1 text=$2
    shift 2
    zeltir "$@" </dev/ttyS0 >/dev/ttyS0 2>/tmp/refusal
    code=$?
    echo "$ zeltir $* -> $code"
    cat /tmp/refusal
    if [ "$code" = "$want" ] && grep -qF -- "$text" /tmp/refusal; then ok "zeltir $* exits $want with '$text'"
    else fail "zeltir $* exited $code, wanted $want with '$text'"; fi
}
as_user() { su user -s /bin/sh -c "$*"; }
# rtc-cmos's nvmem file, built into the kernel: 0Eh-FFh
NVMEM=/sys/bus/nvmem/devices/cmos_nvram0/nvmem
# the device's 114 bytes in hex, for the host to compare across the reboot
device_bytes() { echo "VM bytes $1: $(od -An -tx1 -v /dev/nvram | tr -d ' \n')"; }
proc_nvram() {
    echo "--- /proc/driver/nvram $1"
    cat /proc/driver/nvram
    echo "---"
}
# the field of /proc/driver/nvram after "NAME :"
proc_field() { sed -n "s/^$1 *: *//p" /proc/driver/nvram; }
load_driver() {
    insmod /lib/modules/nvram.ko && ok "the nvram driver is loaded" || fail "insmod nvram.ko"
    [ -c /dev/nvram ] || mknod /dev/nvram c 10 144
}
# zeltir on the serial console with the keys the host types; the device compared before and after
run_zeltir() {
    name=$1
    shift
    cat /dev/nvram >/tmp/before.bin
    echo "VM key-wait $name"
    zeltir "$@" </dev/ttyS0 >/dev/ttyS0 2>/tmp/zeltir.err
    code=$?
    stty -F /dev/ttyS0 sane
    echo
    echo "$ zeltir $* -> $code"
    cat /tmp/zeltir.err
    cat /dev/nvram >/tmp/after.bin
    echo "--- bytes that changed (zeltir-cmos diff before after):"
    zeltir-cmos diff /tmp/before.bin /tmp/after.bin
    echo "---"
}

# The CMOS tells the boots apart: QEMU leaves no valid checksum, the first boot sets one.
boot=1
insmod /lib/modules/nvram.ko
grep -q "^Checksum status: valid" /proc/driver/nvram && boot=2
rmmod nvram

if [ $boot = 1 ]; then
    echo "VM boot 1"
    expect 2 "there is no such device (is the nvram driver loaded? modprobe nvram)" zeltir-cmos show /dev/nvram
    expect_zeltir 2 "there is no such device" --cmos /dev/nvram
    [ -e /dev/nvram ] && fail "zeltir made a file /dev/nvram" || ok "no file /dev/nvram was made"
    mknod /tmp/nvram c 10 144
    expect 2 "no driver answers it (modprobe nvram loads the nvram driver)" zeltir-cmos show /tmp/nvram
    expect 2 "no driver answers it" zeltir-cmos set /tmp/nvram diskette-b=720K
    expect_zeltir 2 "no driver answers it" --cmos /tmp/nvram
    load_driver
    proc_nvram "as QEMU left it"
    grep -q "^Checksum status: not valid" /proc/driver/nvram && ok "QEMU's checksum is not valid" || fail "QEMU's checksum is valid"
    expect 2 "the CMOS checksum is wrong" zeltir-cmos show /dev/nvram
    expect 2 "the CMOS checksum is wrong" zeltir-cmos dump /dev/nvram
    expect 1 "the CMOS checksum is wrong" zeltir-cmos checksum /dev/nvram
    # The kernel's nvmem file reads where /dev/nvram gives EIO.
    [ -f "$NVMEM" ] && ok "the kernel has $NVMEM" || fail "no $NVMEM"
    expect 0 "CMOS checksum - stored 0000h" zeltir-cmos show "$NVMEM"
    expect 0 "Not backed - 80h-FFh read FFh: the chip has 128 bytes" zeltir-cmos show "$NVMEM"
    expect 1 "does not match" zeltir-cmos checksum "$NVMEM"
    expect 2 "the CMOS checksum is wrong" zeltir-cmos set /dev/nvram diskette-b=720K
    expect_zeltir 2 "the CMOS checksum is wrong" --cmos /dev/nvram
    ls -l /dev/nvram
    expect 2 "permission denied" as_user zeltir-cmos show /dev/nvram
    expect 2 "permission denied" as_user zeltir-cmos checksum --fix /dev/nvram
    chmod 0666 /dev/nvram
    expect 2 "permission denied" as_user zeltir-cmos checksum --fix /dev/nvram
    chmod 0600 /dev/nvram
    expect 0 "the CMOS checksum was wrong, fixed" zeltir-cmos checksum --fix /dev/nvram
    grep -q "^Checksum status: valid" /proc/driver/nvram && ok "the driver finds the checksum valid" || fail "checksum still invalid"
    expect 0 "" zeltir-cmos checksum /dev/nvram
    expect 0 "Unknown bytes - 0Ah-0Dh, not in this image" zeltir-cmos show /dev/nvram
    expect 0 "?? 0Ah-0Dh unknown, not in this image" zeltir-cmos dump /dev/nvram
    # show against the driver's own words
    base=$(proc_field "DOS base memory" | sed 's/ kB.*//')
    expect 0 "Base memory            - ${base}K" zeltir-cmos show /dev/nvram
    [ "$(proc_field "Floppy 1 type")" = "none" ] && expect 0 "Diskette drive B:      - None" zeltir-cmos show /dev/nvram
    [ "$(proc_field "HD 0 type")" = "none" ] && expect 0 "Fixed disk drive C:    - None" zeltir-cmos show /dev/nvram
    [ "$(proc_field "FPU")" = "installed" ] && expect 0 "Math coprocessor is instaled" zeltir-cmos show /dev/nvram
    cat /dev/nvram >/tmp/dump.bin
    expect 0 "Unknown bytes - 00h-0Dh, not in this image" zeltir-cmos show /tmp/dump.bin
    expect 0 "00h-0Dh  unknown in A or B, not compared" zeltir-cmos diff /tmp/dump.bin /dev/nvram

    expect 2 "permission denied" as_user zeltir-cmos set /dev/nvram diskette-b=720K
    expect 0 "" zeltir-cmos set /dev/nvram diskette-b=720K extended-memory=15360K
    proc_nvram "after zeltir-cmos set diskette-b=720K extended-memory=15360K"
    [ "$(proc_field "Floppy 1 type")" = "3.5'' 720k" ] && ok "the driver reads diskette B: 720k" || fail "diskette B: $(proc_field "Floppy 1 type")"
    proc_field "Extended memory" | grep -q "^15360 kB" && ok "the driver reads 15360 kB extended" || fail "extended: $(proc_field "Extended memory")"
    grep -q "^Checksum status: valid" /proc/driver/nvram && ok "the checksum stays valid" || fail "checksum invalid after set"
    expect 0 "Diskette drive B:      - 720K 3.5 inch" zeltir-cmos show /dev/nvram
    expect 0 "Extended memory        - 15360K" zeltir-cmos show /dev/nvram

    # After the repair: the nvmem file holds what /dev/nvram does, and a set through it (which
    # writes the checksum itself) reads back through both.
    head -c 114 "$NVMEM" | cmp -s - /dev/nvram && ok "nvmem's 0Eh-7Fh are /dev/nvram's" || fail "nvmem differs from /dev/nvram"
    expect 0 ", OK" zeltir-cmos show "$NVMEM"
    cat "$NVMEM" >/tmp/nvmem.bin
    [ "$(wc -c </tmp/nvmem.bin)" = 242 ] && ok "a dump of nvmem has 242 bytes" || fail "nvmem dump of $(wc -c </tmp/nvmem.bin) bytes"
    expect 0 "Unknown bytes - 00h-0Dh, not in this image" zeltir-cmos show /tmp/nvmem.bin
    expect 0 "" zeltir-cmos set "$NVMEM" diskette-b=1.44M
    [ "$(proc_field "Floppy 1 type")" = "3.5'' 1.44M" ] && ok "the driver reads diskette B: 1.44M" || fail "diskette B: $(proc_field "Floppy 1 type")"
    grep -q "^Checksum status: valid" /proc/driver/nvram && ok "the checksum nvmem's set wrote is valid" || fail "checksum invalid after a set through nvmem"
    expect 0 "Diskette drive B:      - 1.44M 3.5 inch" zeltir-cmos show /dev/nvram
    expect 0 "Diskette drive B:      - 1.44M 3.5 inch" zeltir-cmos show "$NVMEM"
    expect 0 "" zeltir-cmos checksum "$NVMEM"
    expect 2 "not the clock's" zeltir-cmos set "$NVMEM" byte:0A=20
    expect 0 "" zeltir-cmos set "$NVMEM" diskette-b=720K
    head -c 114 "$NVMEM" | cmp -s - /dev/nvram && ok "nvmem and /dev/nvram agree after the sets" || fail "nvmem differs after the sets"

    run_zeltir read-only --cmos /dev/nvram
    cmp -s /tmp/before.bin /tmp/after.bin && ok "zeltir without --write-cmos leaves the device as it was" || fail "the device changed without --write-cmos"
    grep -q 'was not written (--write-cmos writes through to it)' /tmp/zeltir.err && ok "the exit says nothing was written" || fail "no word at exit"

    run_zeltir writing --cmos /dev/nvram --write-cmos
    cmp -s /tmp/before.bin /tmp/after.bin && fail "zeltir --write-cmos left the device as it was" || ok "zeltir --write-cmos changed the device"
    grep -q 'zeltir: wrote "/dev/nvram" at .*10h' /tmp/zeltir.err && ok "the exit lists the addresses written" || fail "no list at exit"
    proc_nvram "after zeltir --write-cmos"
    [ "$(proc_field "Floppy 0 type")" = "5.25'' 360k" ] && ok "the driver reads the new diskette A: 360k" || fail "diskette A: $(proc_field "Floppy 0 type")"
    grep -q "^Checksum status: valid" /proc/driver/nvram && ok "the checksum stays valid" || fail "checksum invalid after zeltir"
    expect 0 "" zeltir-cmos checksum /dev/nvram
    device_bytes "before the reboot"
    echo "VM rebooting"
    sync
    reboot -f
else
    echo "VM boot 2"
    load_driver
    proc_nvram "after the reboot"
    grep -q "^Checksum status: valid" /proc/driver/nvram && ok "the checksum is valid after SeaBIOS" || fail "checksum invalid after reboot"
    device_bytes "after the reboot"
    [ "$(proc_field "Floppy 0 type")" = "5.25'' 360k" ] && ok "diskette A: as zeltir wrote it" || fail "diskette A: $(proc_field "Floppy 0 type")"
    expect 0 "Diskette drive A:      - 360K 5.25 inch" zeltir-cmos show /dev/nvram
    expect 0 "CMOS checksum - stored 004Bh, computed 004Bh, OK" zeltir-cmos show /dev/nvram
    echo "VM done"
    poweroff -f
fi
