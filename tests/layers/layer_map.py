#!/usr/bin/env python3
"""The include check of src/: every folder includes only the folders the README's layout table allows.

The table in the README's "## Layout" section is the single source of the allowed edges, so the table
and the check cannot drift apart. Run `layer_map.py --matrix` to print the folder x folder counts.
"""

import argparse
import re
import sys
from dataclasses import dataclass
from pathlib import Path

# Windows SDK headers: only src/platform/ may include them. The ones the tree uses, plus the next
# likely ones; a new SDK header is added here when platform code first needs it.
WINDOWS_HEADERS = frozenset(
    {
        "windows.h",
        "aclapi.h",
        "commctrl.h",
        "objbase.h",
        "oleauto.h",
        "shellapi.h",
        "shlobj.h",
        "tlhelp32.h",
        "winuser.h",
    }
)
PLATFORM = "platform"
SOURCE_SUFFIXES = (".h", ".cpp")

_INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"(?P<quoted>[^"]+)"|<(?P<angled>[^>]+)>)')


class TableError(Exception):
    """The README's layout table is missing or cannot be read."""


@dataclass(frozen=True)
class Violation:
    path: str  # as shown, e.g. src/install/archive.cpp
    line: int
    source: str
    target: str  # the folder, or the Windows header
    header: str

    def __str__(self):
        return f"{self.path}:{self.line} {self.source} -> {self.target} ({self.header})"


def _cells(row):
    return [cell.strip() for cell in row.strip().strip("|").split("|")]


def _folder_name(cell):
    name = cell.strip().strip("`").strip()
    if name.startswith("src/"):
        name = name[len("src/") :]
    return name.strip("/")


def parse_layout_table(readme_text):
    """The allowed edges as {folder: frozenset(folders it may include)}, in the table's order."""
    section = re.search(r"^## Layout[ \t]*\n(.*?)(?=^## |\Z)", readme_text, re.M | re.S)
    if not section:
        raise TableError('the README has no "## Layout" section')
    rows = [line for line in section.group(1).splitlines() if line.lstrip().startswith("|")]
    if len(rows) < 3:
        raise TableError('the "## Layout" section holds no table')
    header = [cell.lower() for cell in _cells(rows[0])]
    if "folder" not in header or "may include" not in header:
        raise TableError('the layout table needs a "folder" and a "may include" column')
    folder_column, include_column = header.index("folder"), header.index("may include")
    allowed = {}
    for row in rows[2:]:  # rows[1] is the |---| line
        cells = _cells(row)
        if len(cells) != len(header):
            raise TableError(f"layout table row with {len(cells)} cells, not {len(header)}: {row.strip()}")
        folder = _folder_name(cells[folder_column])
        if folder in allowed:
            raise TableError(f"layout table names {folder} twice")
        spec = cells[include_column]
        names = [] if spec.strip("() ").lower() in ("", "nothing") else spec.split(",")
        allowed[folder] = frozenset(_folder_name(name) for name in names)
    for folder, targets in allowed.items():
        unknown = sorted(targets - allowed.keys())
        if unknown:
            names = ", ".join(unknown)
            raise TableError(f"layout table: {folder} may include {names}, which it does not name")
    return allowed


def includes_of(text):
    """(line number, "quoted" or "angled", header) for every #include line of a source text."""
    found = []
    for number, line in enumerate(text.splitlines(), start=1):
        match = _INCLUDE.match(line)
        if match:
            kind = "quoted" if match.group("quoted") else "angled"
            found.append((number, kind, match.group(kind)))
    return found


def check_file(path, folder, text, allowed, folders):
    """The violations of one source file, and its (source, target) folder edges for the matrix.

    `folders` are the folder names an include may start with (the table's and those under src/);
    quoted includes of anything else (generated or third-party headers) are not edges.
    """
    violations, edges = [], []
    for number, kind, header in includes_of(text):
        if kind == "angled":
            if header.lower() in WINDOWS_HEADERS and folder != PLATFORM:
                violations.append(Violation(path, number, folder, f"<{header}>", header))
            continue
        target = header.split("/", 1)[0] if "/" in header else folder
        if target not in folders:
            continue
        edges.append((folder, target))
        # A folder the table does not name is reported once, as a folder, not at each include.
        if folder in allowed and target != folder and target not in allowed[folder]:
            violations.append(Violation(path, number, folder, target, header))
    return violations, edges


def check_tree(src, allowed):
    """(violations, folders under src/ the table does not name, edge counts) of a source tree."""
    present = sorted(entry.name for entry in src.iterdir() if entry.is_dir())
    unnamed = [name for name in present if name not in allowed]
    folders = set(allowed) | set(present)
    violations, counts = [], {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(src)
        if len(relative.parts) < 2:
            continue  # files directly in src/ belong to no layer
        shown = f"{src.name}/{relative.as_posix()}"
        text = path.read_text(encoding="utf-8", errors="replace")
        found, edges = check_file(shown, relative.parts[0], text, allowed, folders)
        violations += found
        for edge in edges:
            counts[edge] = counts.get(edge, 0) + 1
    return violations, unnamed, counts


def format_matrix(allowed, counts):
    """Rows include columns; a cell counts #include lines, and `!` marks an edge the table forbids."""
    order = list(allowed) + sorted({name for edge in counts for name in edge} - allowed.keys())
    width = max(len(name) for name in order) + 1
    lines = ["includes of src/ (row includes column, counted in #include lines; ! = not allowed)"]
    lines.append(" " * width + " ".join(f"{name:>{len(name)}}" for name in order))
    for source in order:
        cells = []
        for target in order:
            count = counts.get((source, target), 0)
            forbidden = source in allowed and source != target and target not in allowed[source]
            mark = "!" if count and forbidden else ""
            cells.append(f"{(str(count) + mark) if count else '.':>{len(target)}}")
        lines.append(f"{source:<{width}}" + " ".join(cells))
    return "\n".join(lines)


def main(argv=None):
    root = Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--readme", type=Path, default=root / "README.md")
    parser.add_argument("--src", type=Path, default=root / "src")
    parser.add_argument("--matrix", action="store_true", help="print the folder x folder include counts")
    parser.add_argument("-v", "--verbose", action="store_true", help="the same as --matrix")
    args = parser.parse_args(argv)

    try:
        allowed = parse_layout_table(args.readme.read_text(encoding="utf-8"))
    except TableError as error:
        print(f"{args.readme}: {error}", file=sys.stderr)
        return 2
    violations, unnamed, counts = check_tree(args.src, allowed)
    if args.matrix or args.verbose:
        print(format_matrix(allowed, counts))
        print()
    table = f'the layout table of {args.readme.name} ("## Layout")'
    if unnamed:
        print(f"folders of {args.src.name}/ that {table} does not name:")
        for name in unnamed:
            print(f"{args.src.name}/{name}/")
    if violations:
        print(f"includes that {table} does not allow (file:line from -> to (header)):")
        for violation in violations:
            print(violation)
    if violations or unnamed:
        print(
            f"layer map: {len(violations)} include(s) against the table, {len(unnamed)} folder(s) it does not"
            " name; move the code down a layer or change the table (--matrix shows every edge)"
        )
        return 1
    print(f"layer map: the includes of {args.src.name}/ keep to the layout table of {args.readme.name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
