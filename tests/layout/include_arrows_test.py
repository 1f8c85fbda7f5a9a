#!/usr/bin/env python3
"""The include arrows of the tree point down only.

Between the top folders: each may include itself and the folders below it. Inside pc/: the
machine sits on its three wings, DOS on the BIOS, the BIOS on the devices, and all of them on
the PC's own small parts (memory, ports, time source, the firmware side, ...); no file
includes one from a floor above its own, and beyond the PC only store/, the CMOS images as
files, which every floor may use. The build's include fences refuse most wrong arrows
already; this names every one of them, including those inside one library.

Usage: include_arrows_test.py SOURCE_DIR
"""
import pathlib
import re
import sys

# What each folder of the program may include, by path prefix (its own folder first).
ALLOWED = {
    "app/": ["app/", "lib/menu/", "lib/entry/", "lib/window/", "lib/machine/"],
    "lib/menu/": ["lib/menu/", "lib/entry/", "lib/window/", "lib/machine/"],
    "lib/entry/": ["lib/entry/", "lib/window/", "lib/machine/"],
    "lib/window/": ["lib/window/", "lib/machine/"],
    # The text and number routines of lib/entry serve every layer (file level only).
    "lib/machine/": ["lib/machine/", "lib/entry/text_routines.h", "lib/entry/number_routines.h",
                     "pc/program_side.h", "pc/registers.h"],
    "term/": ["term/", "pc/", "store/"],
    # The DOS build's machine sees the program side; its entry wires the program to it, as
    # host/ does on Linux.
    "dos/": ["dos/", "pc/program_side.h", "pc/registers.h", "app/program_entry.h",
             "lib/machine/machine_link.h"],
    # zeltir-cmos sees the CMOS decoding of app/ and nothing of its screens.
    "cmos_tool/": ["cmos_tool/", "app/cmos_map.h", "app/cmos_bytes.h", "app/field_texts.h",
                   "app/field_decoding.h", "app/setup_bytes.h", "app/emulator_bytes.h",
                   "lib/entry/text_routines.h",
                   "lib/entry/number_routines.h", "store/"],
    # The CMOS images as files and devices sit under the PC, the launcher and zeltir-cmos.
    "store/": ["store/"],
}

# The floors of pc/, lowest first; a file of pc/ sees its own floor and those below.
PC_FLOORS = ["base", "devices", "bios", "dos", "machine"]


def pc_floor(path):
    parts = path.split("/")
    if len(parts) == 3:
        return parts[1]
    return "machine" if parts[1].startswith("machine.") else "base"


def includes(path):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if match:
            yield number, match.group(1)


def main():
    root = pathlib.Path(sys.argv[1])
    faults = []
    for source in sorted(root.glob("**/*")):
        if source.suffix not in (".h", ".cpp") or not source.is_file():
            continue
        name = source.relative_to(root).as_posix()
        if name.startswith("pc/"):
            floor = PC_FLOORS.index(pc_floor(name))
            for number, header in includes(source):
                if header.startswith("store/"):
                    continue
                if not header.startswith("pc/"):
                    faults.append(f"{name}:{number}: pc/ includes {header} from outside the PC")
                elif PC_FLOORS.index(pc_floor(header)) > floor:
                    faults.append(f"{name}:{number}: {pc_floor(name)} includes {header} "
                                  f"({pc_floor(header)}, a floor up)")
            continue
        folder = next((f for f in ALLOWED if name.startswith(f)), None)
        if folder is None:
            continue
        for number, header in includes(source):
            if "/" in header and not any(header.startswith(p) for p in ALLOWED[folder]):
                faults.append(f"{name}:{number}: {folder} includes {header}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
