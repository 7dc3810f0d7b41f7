"""Tests of the include check itself: reading the layout table, reading includes, judging edges."""

import tempfile
import unittest
from pathlib import Path

import layer_map

# A small layout in the README's shape: columns in another order, prose and a list around the table.
README = """# Product

## Builds

| folder | not this table |
|--------|----------------|
| `src/x/` | nothing |

## Layout

Each folder is a layer.

| holds | may include | folder |
|-------|-------------|--------|
| the top | mid, core | `src/top/` |
| the middle | core | `src/mid/` |
| windows calls | core | `src/platform/` |
| the bottom | (nothing) | `src/core/` |

- a note that is not a row

## Benchmarks
"""

ALLOWED = {
    "top": frozenset({"mid", "core"}),
    "mid": frozenset({"core"}),
    "platform": frozenset({"core"}),
    "core": frozenset(),
}
FOLDERS = set(ALLOWED)


class LayoutTableTest(unittest.TestCase):
    def test_reads_the_layout_section_only(self):
        allowed = layer_map.parse_layout_table(README)
        self.assertEqual(allowed, ALLOWED)
        self.assertEqual(list(allowed), ["top", "mid", "platform", "core"])  # the matrix keeps this order

    def test_broken_tables_are_named(self):
        table_head = "## Layout\n\n| folder | may include |\n|---|---|\n"
        cases = [
            ("# no layout\n", "no \"## Layout\" section"),
            ("## Layout\n\nprose only\n## Next\n", "holds no table"),
            ("## Layout\n\n| folder | holds |\n|---|---|\n| `src/a/` | x |\n", "\"may include\" column"),
            (table_head + "| `src/a/` | b |\n", "a may include b, which it does not name"),
            (table_head + "| `src/a/` | (nothing) |\n| `src/a/` | (nothing) |\n", "names a twice"),
            (table_head + "| `src/a/` |\n", "1 cells, not 2"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(layer_map.TableError, message):
                    layer_map.parse_layout_table(text)


class IncludeEdgeTest(unittest.TestCase):
    def test_each_include_line_is_judged(self):
        # (folder of the file, line, the violation's target or None for a line that is fine)
        cases = [
            ("top", '#include "mid/thing.h"', None),
            ("top", '#include "top/other.h"', None),  # same folder
            ("top", '#include "local.h"', None),  # no folder: the file's own
            ("mid", '#include "top/driver.h"', "top"),  # upward
            ("core", '#  include "mid/thing.h"', "mid"),
            ("mid", '#include "toml++/toml.h"', None),  # not a folder of src/
            ("mid", '// #include "top/driver.h"', None),
            ("mid", "#include <vector>", None),
            ("mid", "#include <windows.h>", "<windows.h>"),
            ("mid", "#include <ShellAPI.h>", "<ShellAPI.h>"),
            ("platform", "#include <windows.h>", None),
            ("platform", '#include "mid/thing.h"', "mid"),
        ]
        for folder, line, target in cases:
            with self.subTest(folder=folder, line=line):
                text = "// a file\n\n" + line + "\n"
                path = f"src/{folder}/f.cpp"
                violations, _ = layer_map.check_file(path, folder, text, ALLOWED, FOLDERS)
                self.assertEqual([v.target for v in violations], [target] if target else [])
                if target:
                    self.assertTrue(str(violations[0]).startswith(f"{path}:3 {folder} -> {target} "))


class TreeTest(unittest.TestCase):
    def test_tree_reports_unnamed_folders_and_counts_edges(self):
        files = {
            "top/a.cpp": '#include "mid/b.h"\n#include "mid/c.h"\n#include "core/d.h"\n',
            "mid/b.h": '#include "top/a.h"\n',
            "extra/e.h": '#include "core/d.h"\n',
            "core/notes.txt": '#include "top/a.h"\n',  # not a source file
        }
        with tempfile.TemporaryDirectory(prefix="halvorn-layer-map-") as work:
            src = Path(work) / "src"
            for name, text in files.items():
                (src / name).parent.mkdir(parents=True, exist_ok=True)
                (src / name).write_text(text)
            violations, unnamed, counts = layer_map.check_tree(src, ALLOWED)
        self.assertEqual(unnamed, ["extra"])
        self.assertEqual([str(v) for v in violations], ["src/mid/b.h:1 mid -> top (top/a.h)"])
        self.assertEqual(
            counts, {("top", "mid"): 2, ("top", "core"): 1, ("mid", "top"): 1, ("extra", "core"): 1}
        )

        matrix = layer_map.format_matrix(ALLOWED, counts).splitlines()
        rows = {line.split()[0]: line.split()[1:] for line in matrix[2:]}
        self.assertEqual(matrix[1].split(), ["top", "mid", "platform", "core", "extra"])
        self.assertEqual(rows["top"], [".", "2", ".", "1", "."])
        self.assertEqual(rows["mid"], ["1!", ".", ".", ".", "."])
        self.assertEqual(rows["extra"], [".", ".", ".", "1", "."])


if __name__ == "__main__":
    unittest.main()
