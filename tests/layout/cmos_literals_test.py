#!/usr/bin/env python3
"""The machine, the launcher that carries its chip across a reset, and the CMOS images as files
and devices (store/) name a CMOS address only through the machine's map, store/cmos_registers.h.

A number where the machine's code reads or writes the clock chip, indexes a chip's bytes,
compares or counts an address, or maps or tells apart the chip's ports is a CMOS address
written out: the map names it, and two spellings of one fact drift apart. The program's own
map (app/) is its own affair and not looked at here.

Usage: cmos_literals_test.py SOURCE_DIR
"""
import pathlib
import re
import sys

MAP = "store/cmos_registers.h"
NUMBER = r"(?:0[xX][0-9A-Fa-f]+|\d+)\b"
# Where a number is a CMOS address.
CONTEXTS = [
    ("a chip access at a numbered address",
     re.compile(r"\b\w*(?:rtc|chip)\w*\s*(?:\(\s*\))?\s*(?:\.|->)\s*(?:read|write)\s*\(\s*"
                r"(?:uint8_t\s*\(\s*)?" + NUMBER)),
    ("a chip's byte at a numbered address",
     re.compile(r"\b(?:ram_|out|c|cmos|chip|bytes|image)\s*\[\s*" + NUMBER)),
    ("an address compared with or set to a number",
     re.compile(r"\b(?:address|addr|a)\s*(?:==|!=|<=|>=|<|>|=)\s*(?!0\b)" + NUMBER)),
    ("the chip's ports by number",
     re.compile(r"\b(?:map|in8|out8)\s*\(\s*0x7[0-3]\b")),
    ("a port compared with the chip's port by number",
     re.compile(r"\bport\w*\s*(?:==|!=)\s*0x7[0-3]\b|\b0x7[0-3]\s*(?:==|!=)\s*port")),
]
# Files whose byte vectors are a chip's: the chip itself, the launcher, and every image of store/.
CHIP_FILES = ("pc/devices/rtc.", "host/launcher.", "store/")


def strip_comment(line):
    return line.split("//", 1)[0]


def main():
    root = pathlib.Path(sys.argv[1])
    faults = []
    for folder in ("pc", "host", "store"):
        for source in sorted((root / folder).glob("**/*")):
            if source.suffix not in (".h", ".cpp") or not source.is_file():
                continue
            name = source.relative_to(root).as_posix()
            if name == MAP:
                continue
            if folder == "host" and not name.startswith(CHIP_FILES):
                continue
            for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
                code = strip_comment(line)
                for what, pattern in CONTEXTS:
                    if what == "a chip's byte at a numbered address" and not name.startswith(CHIP_FILES):
                        continue
                    if pattern.search(code):
                        faults.append(f"{name}:{number}: {what}: {line.strip()}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} CMOS address(es) written as numbers outside {MAP}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
