#!/usr/bin/env python3
"""QEMU for tests/vm/run: the guest's serial console on our pipes, kept in a log and echoed;
the keys of each ZELTIR run typed when the guest asks for them ("VM key-wait NAME"). Exits 0
when the guest reached "VM done" with no "VM FAIL" line, else 1."""
import os
import select
import subprocess
import sys
import time

RIGHT, LEFT = b"\x1bOC", b"\x1bOD"  # vt100's cursor keys
# Into the setup form, the next type for diskette A:, accept, CMOS I/O "Update CMOS", then
# File "Quit". Each key after a pause, as a person types on a slow machine.
SESSION = [b"s", b"c", b"\t", b"\r", RIGHT, b"u", LEFT, LEFT, LEFT, b"q"]
KEYS = {"read-only": SESSION, "writing": SESSION}
TIMEOUT_S = 300


def main():
    qemu, log_path = sys.argv[1:3]
    args = sys.argv[3:]
    log = open(log_path, "wb")
    proc = subprocess.Popen([qemu] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    start = time.monotonic()
    line = b""
    pending = []  # (when, bytes)
    served, fails, oks, done = [], 0, 0, False
    device = {}  # "VM bytes WHEN: HEX"
    while True:
        now = time.monotonic()
        if now - start > TIMEOUT_S:
            print(f"\nvm: no end after {TIMEOUT_S} s", flush=True)
            proc.kill()
            break
        while pending and pending[0][0] <= now:
            proc.stdin.write(pending.pop(0)[1])
            proc.stdin.flush()
        ready, _, _ = select.select([proc.stdout], [], [], 0.1)
        if not ready:
            if proc.poll() is not None:
                break
            continue
        data = os.read(proc.stdout.fileno(), 4096)
        if not data:
            break
        log.write(data)
        log.flush()
        sys.stdout.buffer.write(data)
        sys.stdout.flush()
        line += data
        while b"\n" in line:
            text, line = line.split(b"\n", 1)
            text = text.decode("latin-1").strip()
            if text.startswith("VM FAIL"):
                fails += 1
            elif text.startswith("VM ok"):
                oks += 1
            elif text.startswith("VM bytes "):
                when, hex_bytes = text[len("VM bytes "):].split(": ", 1)
                device[when] = bytes.fromhex(hex_bytes)
            elif text == "VM done":
                done = True
            elif text.startswith("VM key-wait "):
                name = text.split()[2]
                served.append(name)
                when = time.monotonic() + 6  # ZELTIR starts and its welcome runs out
                for key in KEYS[name]:
                    pending.append((when, key))
                    when += 1.5
    proc.wait()
    log.close()
    # The CMOS as ZELTIR left it, after SeaBIOS ran again: the settings and their checksum
    # (10h-2Fh) are kept.
    before, after = device.get("before the reboot"), device.get("after the reboot")
    if before is None or after is None:
        fails += 1
        print("vm: the device's bytes were not shown on both boots", flush=True)
    else:
        changed = [f"{0x0E + i:02X}h" for i in range(len(before)) if i >= len(after) or before[i] != after[i]]
        print(f"vm: bytes that differ across the reboot: {', '.join(changed) or 'none'}", flush=True)
        if before[0x02:0x22] != after[0x02:0x22]:
            fails += 1
            print("vm: FAIL: 10h-2Fh changed across the reboot", flush=True)
        else:
            oks += 1
    if not done:
        fails += 1
        print("vm: the guest did not finish", flush=True)
    if served != list(KEYS):
        fails += 1
        print(f"vm: ZELTIR runs served: {served}, wanted {list(KEYS)}", flush=True)
    print(f"vm: {oks} passed, {fails} failed", flush=True)
    return 0 if fails == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
