#!/usr/bin/env python3
"""The program reaches the PC's memory only through far copies and single far reads and writes.

On a real processor in real mode an offset that leaves its 64 KiB segment faults, so a pointer
into the first MiB that the program could step along is no way into memory. The program side
(pc/program_side.h) hands out none: no operation of it returns a pointer or a reference. And
no file of lib/ or app/ asks the machine for one (`pointer(`, `data()` of the memory) or names
the PC's memory class.

Usage: memory_door_test.py SOURCE_DIR
"""
import pathlib
import re
import sys

# An operation of the door, with what it returns.
OPERATION = re.compile(r"^\s*(?:virtual\s+)?(?:\[\[\w+\]\]\s+)?(?:virtual\s+)?([\w:<>\s]+?[*&]?)\s*\b(\w+)\s*\(")
# What in the program would be a way to a pointer into the PC's memory.
FORBIDDEN = [
    (re.compile(r"\bpointer\s*\("), "asks for a pointer into PC memory"),
    (re.compile(r"\bpc::Memory\b|\bMemory\s*&"), "names the PC's memory"),
    (re.compile(r"attached_machine\(\)\s*\.\s*(?:memory|data)\s*\("), "reaches the PC's bytes"),
]


def door_faults(root):
    faults = []
    text = (root / "pc/program_side.h").read_text(encoding="utf-8")
    body = text[text.index("class ProgramSide"):]
    for number, line in enumerate(body.splitlines(), 1):
        stripped = line.split("//")[0]
        match = OPERATION.match(stripped)
        if not match or "virtual" not in stripped:
            continue
        returned = match.group(1)
        if "*" in returned or "&" in returned:
            faults.append(f"pc/program_side.h: {match.group(2)} returns {returned.strip()}")
    return faults


def program_faults(root):
    faults = []
    for folder in ("app", "lib"):
        for source in sorted((root / folder).glob("**/*")):
            if source.suffix not in (".h", ".cpp") or not source.is_file():
                continue
            name = source.relative_to(root).as_posix()
            for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
                code = line.split("//")[0]
                for pattern, what in FORBIDDEN:
                    if pattern.search(code):
                        faults.append(f"{name}:{number}: {what}: {line.strip()}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1])
    faults = door_faults(root) + program_faults(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
