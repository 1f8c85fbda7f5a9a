#!/usr/bin/env python3
"""The include arrows of the tree point down only.

Between the top folders: each may include itself and the folders below it. Inside pc/: the
machine sits on its three wings, DOS on the BIOS, the BIOS on the devices, and all of them on
the PC's own small parts (memory, ports, time source, the firmware side, ...); no file
includes one from a floor above its own, and beyond the PC only store/, the CMOS images as
files, which every floor may use. The build's include fences refuse most wrong arrows
already; this names every one of them, including those inside one library.

Nor do the arrows go round: a header and its .cpp are one file here (the subject they share),
and no file reaches itself again through what it includes. Every circle is printed, with the
arrow of each step.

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


def subject(name):
    return name.rsplit(".", 1)[0]


def include_graph(sources):
    """Subject -> {included subject: the first 'file:line' that includes it}."""
    graph = {}
    for name, source in sources:
        arrows = graph.setdefault(subject(name), {})
        for number, header in includes(source):
            target = subject(header)
            if target != subject(name):
                arrows.setdefault(target, f"{name}:{number}")
    return graph


def circles(graph):
    """The groups of subjects that reach each other (Tarjan), each with one circle through all
    of its members' first arrows found, in a stable order."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(start):
        # Iterative, so a deep include chain needs no deep recursion.
        work = [(start, iter(sorted(graph.get(start, {}))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, targets = work[-1]
            target = next((t for t in targets if t in graph), None)
            if target is not None:
                if target not in index:
                    index[target] = low[target] = len(index)
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(graph[target]))))
                elif target in on_stack:
                    low[node] = min(low[node], index[target])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(groups)


def circle_through(graph, group):
    """One closed walk from the group's first member back to it, inside the group."""
    members = set(group)
    first = group[0]
    # Breadth-first from first to every member, then the shortest way back to first.
    def path(source, goal):
        previous = {source: None}
        queue = [source]
        for node in queue:
            for target in sorted(graph[node]):
                if target in members and target not in previous:
                    previous[target] = node
                    queue.append(target)
        steps, node = [], goal
        while node != source:
            steps.append(node)
            node = previous[node]
        return list(reversed(steps))
    back = min((m for m in group if first in graph[m]), key=lambda m: len(path(first, m)))
    return [first] + path(first, back) + [first]


def main():
    root = pathlib.Path(sys.argv[1])
    faults = []
    sources = []
    for source in sorted(root.glob("**/*")):
        if source.suffix not in (".h", ".cpp") or not source.is_file():
            continue
        name = source.relative_to(root).as_posix()
        if name.split("/")[0].startswith("build"):
            continue
        sources.append((name, source))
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
    graph = include_graph(sources)
    for group in circles(graph):
        walk = circle_through(graph, group)
        steps = ", ".join(f"{graph[a][b]} includes {b}" for a, b in zip(walk, walk[1:]))
        faults.append(f"circle of {len(group)} files: {' -> '.join(walk)} ({steps}); "
                      f"all of them: {' '.join(group)}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
