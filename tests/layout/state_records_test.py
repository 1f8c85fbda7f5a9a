#!/usr/bin/env python3
"""What the program keeps from call to call lives in its layers' records, and nowhere else.

A restart in the same process puts each layer's record back as a whole (reset_program_state),
so a field of a record can never keep a value from the run before; a variable of its own could.
This walks the object files of app/ and lib/ and names every object in a writable section that
is not one of the records: a global, a file's static, a function's static. What is only read
(tables, texts) lies in read-only sections and is not looked at. Symbols whose names the
language reserves for the implementation (the compiler's and the sanitizers' own) are skipped.

Usage: state_records_test.py OBJDUMP LIBRARY...
"""
import re
import subprocess
import sys

# One record per layer, each put back by reset_program_state.
RECORDS = {
    "machine_state",   # lib/machine
    "window_state",    # lib/window
    "entry_state",     # lib/entry
    "text_state",      # lib/entry's text and number routines
    "menu_state",      # lib/menu
    "decoding_state",  # app/'s CMOS decoding
    "app_state",       # app/
}

# Kept on purpose across a restart, with the reason.
KEPT = {
    # The PC the library talks to: the host attaches it and it outlives the program's run.
    "(anonymous namespace)::linked_machine",
}

READ_ONLY = re.compile(r"^\.(rodata|data\.rel\.ro)(\.|$)")
WRITABLE = re.compile(r"^\.(data|bss|tdata|tbss)(\.|$)")
# objdump -t: address, flags, section, size (or alignment), name.
LINE = re.compile(r"^[0-9a-f]+ (.{7}) (\S+)\s+[0-9a-f]+\s+(?:\.hidden\s+)?(.+)$")


def objects(objdump, library):
    """(member, section, name) of every data object the library defines."""
    listing = subprocess.run([objdump, "-t", "-C", library], check=True, capture_output=True,
                             text=True).stdout
    member = None
    for line in listing.splitlines():
        if "file format" in line:
            member = line.split(":")[0]
            continue
        match = LINE.match(line)
        if not match or "O" not in match.group(1):
            continue
        yield member, match.group(2), match.group(3).strip()


def main():
    objdump, libraries = sys.argv[1], sys.argv[2:]
    faults, seen = [], set()
    for library in libraries:
        for member, section, name in objects(objdump, library):
            if READ_ONLY.match(section) or not WRITABLE.match(section):
                continue
            if name.startswith(("__", ".", "DW.ref.")):
                continue
            seen.add(name)
            if name not in RECORDS and name not in KEPT:
                faults.append(f"{library} ({member}): {name} in {section} is kept outside its "
                              f"layer's record, so a restart would not put it back")
    for record in sorted(RECORDS - seen):
        faults.append(f"no layer record named {record}: this list is out of date")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
