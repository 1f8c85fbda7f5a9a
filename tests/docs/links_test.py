#!/usr/bin/env python3
"""Every relative link of the README and of docs/*.md leads to a file, and a #anchor to a
heading of it.

The README and docs/ are installed together (share/doc/zeltir), so a link must stay within
them: one into the rest of the tree would lead nowhere there. In the source tree the README's
first screen also holds what a newcomer looks for: the picture of the main screen, which is the
program's own (the rows of its golden screen), and the two commands.

Usage: links_test.py SOURCE_DIR
       links_test.py --installed DOC_DIR    (the links only)
"""
import pathlib
import re
import sys

# [text](target) and ![alt](target); a target may carry a title after a blank.
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+).*?\1")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")
FIRST_SCREEN_LINES = 25
MAIN_SCREEN_GOLDEN = "tests/scenarios/golden/startup_vga.txt"


def prose_lines(text, keep_code_lines=False):
    """(number, line) of each line outside fenced code, code spans blanked; with
    `keep_code_lines` the lines of code come as empty ones, so that every line keeps its place."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            if keep_code_lines:
                yield number, ""
            continue
        if not fenced:
            yield number, CODE_SPAN.sub(lambda m: " " * len(m.group(0)), line)
        elif keep_code_lines:
            yield number, ""


def anchor(heading):
    """The anchor a heading gets where the pages are read (GitHub's rule): lower case, marks
    other than hyphens and underscores left out, blanks as hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link in a heading: its text
    text = text.replace("`", "").strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    seen = {}
    found = set()
    for _, line in prose_lines(path.read_text(encoding="utf-8")):
        match = HEADING.match(line)
        if not match:
            continue
        base = anchor(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def pages(root):
    return [root / "README.md"] + sorted((root / "docs").glob("*.md"))


def link_fault(root, page, target):
    """What is wrong with the link `target` of `page`, or None."""
    if not target or SCHEME.match(target) or target.startswith("//"):
        return None
    path_part, _, fragment = target.partition("#")
    if path_part.startswith("/"):
        return "an absolute path leads nowhere once installed"
    resolved = (page.parent / path_part).resolve() if path_part else page.resolve()
    documents = [(root / "README.md").resolve(), (root / "docs").resolve()]
    if not any(resolved == d or d in resolved.parents for d in documents):
        return "outside the README and docs/, which are all that is installed"
    if not resolved.is_file():
        return "no such file"
    if fragment and resolved.suffix == ".md" and fragment not in anchors(resolved):
        return f"no heading of {resolved.name} has the anchor #{fragment}"
    return None


def link_faults(root):
    faults = []
    for page in pages(root):
        name = page.relative_to(root).as_posix()
        # Whole, since a link's text may run over a line's end.
        lines = prose_lines(page.read_text(encoding="utf-8"), keep_code_lines=True)
        prose = "\n".join(line for _, line in lines)
        for match in LINK.finditer(prose):
            fault = link_fault(root, page, match.group(1))
            if fault:
                number = prose.count("\n", 0, match.start()) + 1
                faults.append(f"{name}:{number}: {match.group(1)}: {fault}")
    return faults


def first_screen_faults(root):
    lines = (root / "README.md").read_text(encoding="utf-8").splitlines()[:FIRST_SCREEN_LINES]
    faults = []
    blocks, block, fenced = [], [], False
    for line in lines:
        if FENCE.match(line):
            if fenced:
                blocks.append(block)
            block, fenced = [], not fenced
        elif fenced:
            block.append(line)
    commands = [line.split()[0] for b in blocks for line in b if line.strip()]
    for command in ("./run", "./test"):
        if command not in commands:
            faults.append(f"README.md: {command} is not among the commands of its first {FIRST_SCREEN_LINES} lines")
    golden = (root / MAIN_SCREEN_GOLDEN).read_text(encoding="utf-8").split("\n-- attributes")[0]
    rows = [row.rstrip() for row in golden.splitlines()]
    picture = next((b for b in blocks if b and b[0].rstrip() == rows[0]), None)
    if picture is None:
        faults.append(f"README.md: no picture of the main screen (its menu bar row first) in its first "
                      f"{FIRST_SCREEN_LINES} lines")
        return faults
    # The picture leaves rows out, never changes one: each of its rows is the next of the screen's.
    at = 0
    for shown in picture:
        while at < len(rows) and rows[at] != shown.rstrip():
            at += 1
        if at == len(rows):
            faults.append(f"README.md: the main screen's picture shows \"{shown.rstrip()}\", which is not the "
                          f"next row of {MAIN_SCREEN_GOLDEN}")
            break
        at += 1
    return faults


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--installed":
        root = pathlib.Path(sys.argv[2])
        faults = link_faults(root)
    elif len(sys.argv) == 2:
        root = pathlib.Path(sys.argv[1])
        faults = link_faults(root) + first_screen_faults(root)
    else:
        print("usage: links_test.py SOURCE_DIR | --installed DOC_DIR", file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
