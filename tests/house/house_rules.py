#!/usr/bin/env python3
"""The house rules of the tree, as docs/HACKING.md states them, checked on the sources:

  floors     a file under src/ includes its own floor and the floors its row of the floor table
             (docs/HACKING.md, "The floors") names, never another;
  platform   no platform conditional (#ifdef _WIN32 and its kin) in a portable file of src/ or
             tools/: platform code lives in *_posix.* / *_win32.* files and backend_*/ folders.

  house_rules.py floors|platform [--root TREE]

Prints every offence as file:line and exits 1 when there is one, 2 when the floor table cannot be
read (a table that no longer parses must not pass as a clean house).
"""
import argparse
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# A conditional on the platform: the compilers' and systems' own macros.
PLATFORM_MACROS = (
    "_WIN32", "_WIN64", "WIN32", "_WINDOWS", "__CYGWIN__", "__MINGW32__", "__MINGW64__",
    "_MSC_VER", "__linux__", "__linux", "__gnu_linux__", "__unix__", "__unix", "__APPLE__",
    "__MACH__", "__FreeBSD__", "__ANDROID__", "_POSIX_VERSION",
)
CONDITIONAL = re.compile(
    r"^\s*#\s*(?:if|ifdef|ifndef|elif|elifdef|elifndef)\b(.*)$")
PLATFORM_WORD = re.compile(r"\b(" + "|".join(map(re.escape, PLATFORM_MACROS)) + r")\b")
PLATFORM_FILE = re.compile(r"_(?:posix|win32)\.(?:cpp|h)$")
BACKEND_FOLDER = re.compile(r"(?:^|/)backend_[a-z0-9]+/")
SOURCE_SUFFIXES = (".cpp", ".h")


def floor_table(hacking):
    """{floor: set of the floors it may include} from the table under "## The floors"."""
    text = hacking.read_text(encoding="utf-8")
    section = re.search(r"^## The floors\n(.*?)(?=^## )", text, re.S | re.M)
    if not section:
        raise ValueError(f'{hacking}: no "## The floors" section')
    table = {}
    for line in section.group(1).splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3:
            continue
        name = re.fullmatch(r"`([a-z]+)`", cells[0])
        if name:
            table[name.group(1)] = set(re.findall(r"`([a-z]+)`", cells[2]))
    if not table:
        raise ValueError(f"{hacking}: the floor table has no rows")
    for floor, below in table.items():
        unknown = below - table.keys()
        if unknown:
            raise ValueError(f"{hacking}: {floor} may include {sorted(unknown)}, not floors")
    return table


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def check_floors(root):
    table = floor_table(root / "docs" / "HACKING.md")
    src = root / "src"
    offences = []
    for path in sources(src):
        floor = path.relative_to(src).parts[0]
        if floor not in table:
            offences.append(f"{path}: {floor}/ is not a floor of the table in docs/HACKING.md")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace")
                                      .splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = match.group(1).split("/")[0]
            if target in table and target != floor and target not in table[floor]:
                offences.append(f"{path}:{number}: {floor} includes {match.group(1)}, but "
                                f"{floor} may include only {', '.join(sorted(table[floor])) or 'nothing of ours'}")
    return offences


def check_platform(root):
    offences = []
    for folder in ("src", "tools"):
        for path in sources(root / folder):
            relative = path.relative_to(root).as_posix()
            if PLATFORM_FILE.search(relative) or BACKEND_FOLDER.search(relative):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace")
                                          .splitlines(), 1):
                match = CONDITIONAL.match(line)
                if match and PLATFORM_WORD.search(match.group(1)):
                    offences.append(f"{path}:{number}: a platform conditional in a portable file "
                                    f"({line.strip()}); the platform's code goes in a "
                                    "*_posix.cpp / *_win32.cpp pair behind a portable header")
    return offences


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rule", choices=("floors", "platform"))
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[2])
    args = parser.parse_args()
    try:
        offences = check_floors(args.root) if args.rule == "floors" else check_platform(args.root)
    except ValueError as error:
        print(error, file=sys.stderr)
        return 2
    for offence in offences:
        print(offence)
    if offences:
        print(f"{len(offences)} offence(s) against the {args.rule} rule (docs/HACKING.md)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
