"""Installers made by the builder, damaged byte by byte: the stub under Wine and `halvorn inspect`
must name the same damage (the stub in its message box with exit code 1, inspect by its exit code).

HALVORN_BUILDER names the builder (see builder_test.py); HALVORN_STUB the stub.
"""
import os
import shutil
import struct
import tempfile
import unittest

from builder_test import BUILDER, HELLO, halvorn
from harness import STUB, StubTestCase, run_stub

BUILT_IN = ("This installation program is corrupt.  This is usually caused by a faulty download, but it can also "
            "be caused by a virus on your computer.  The installation cannot proceed.\r\n\r\n"
            "Delete the corrupted installer (to prevent caching), then re-download it.  If the problem persists, "
            "check your system for viruses.\r\n\r\nError code: %d")
NO_DATA = ("This program performs installations and uninstallations.\r\n"
           "There is no installation data present.\r\n"
           "No uninstallation parameters were specified.\r\n\r\n"
           "You should not delete this program or execute it directly.")
NEWER = ("The installer version (22.0) does not match the version of Halvorn Setup (22.0).  "
         "Close all applications and reinstall Halvorn Setup.")


def payload_section(data):
    """(offset of the section-table entry, file offset of the section) of ".setup"."""
    pe = struct.unpack_from("<H", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    table = pe + 0x18 + struct.unpack_from("<H", data, pe + 0x14)[0]
    for i in range(count):
        entry = table + 40 * i
        if data[entry:entry + 8].rstrip(b"\0") == b".setup":
            return entry, struct.unpack_from("<I", data, entry + 20)[0]
    raise AssertionError("no .setup section")


def put32(data, offset, value):
    struct.pack_into("<i", data, offset, value)


class DamagedInstallers(StubTestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="halvorn-damage-")
        cls.good = os.path.join(cls.work, "good.exe")
        if BUILDER and STUB:
            p = halvorn("build", ("path", HELLO), "-o", ("path", cls.good), "--stub", ("path", STUB))
            assert p.returncode == 0, p.stdout + p.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        super().setUp()
        if not BUILDER:
            self.skipTest("HALVORN_BUILDER must be set")
        with open(self.good, "rb") as f:
            self.data = bytearray(f.read())
        self.entry, self.section = payload_section(self.data)

    def damaged(self, name, edit):
        data = bytearray(self.data)
        edit(data)
        path = os.path.join(self.work, name + ".exe")
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_stub_and_inspect_name_the_same_damage(self):
        s = self.section
        cases = [
            # what, edit, stub message, inspect exit code
            ("magic", lambda d: put32(d, s, 0x12345678), BUILT_IN % 20, 20),
            ("engine 2200", lambda d: put32(d, s + 4, 2200), None, 0),
            ("engine 2201", lambda d: put32(d, s + 4, 2201), NEWER, None),
            ("script length", lambda d: put32(d, s + 8, 0), BUILT_IN % 22, 22),
            ("section data end", lambda d: put32(d, s + 20, -1), BUILT_IN % 45, 45),
            ("file count", lambda d: put32(d, s + 24, -1), BUILT_IN % 27, 27),
            ("archive length", lambda d: put32(d, s + 28, -1), BUILT_IN % 29, 29),
            ("file size", lambda d: put32(d, s + 36, 0x40000001), BUILT_IN % 28, 28),
            ("script key", lambda d: put32(d, s + 12, struct.unpack_from("<i", d, s + 12)[0] ^ 0x01000000),
             BUILT_IN % 47, 47),
            ("section name", lambda d: d.__setitem__(slice(self.entry, self.entry + 6), b".SETUP"), NO_DATA, None),
        ]
        for what, edit, message, code in cases:
            with self.subTest(what):
                path = self.damaged(what.replace(" ", "_"), edit)
                run = run_stub("/a", stub=path)
                self.assertEqual(run.exit_code, 1)
                texts = [b["text"] for b in run.boxes()]
                self.assertEqual(texts, [message] if message else [], run.records)
                if code is not None:
                    p = halvorn("inspect", ("path", path))
                    self.assertEqual(p.returncode, code, p.stdout + p.stderr)

    def test_a_changed_stub_byte_is_reported_with_the_language_text(self):
        # A byte of the header padding: inside the stub checksum, outside what the loader uses.
        pe = struct.unpack_from("<H", self.data, 0x3C)[0]
        headers_end = struct.unpack_from("<I", self.data, pe + 0x54)[0]
        path = self.damaged("stub_byte", lambda d: d.__setitem__(headers_end - 1, d[headers_end - 1] ^ 1))
        run = run_stub("/a", stub=path)
        self.assertEqual(run.exit_code, 1)
        texts = [b["text"] for b in run.boxes()]
        self.assertEqual(len(texts), 1, run.records)
        # Raised after the language table has been read: the product's own text with the code.
        self.assertTrue(texts[0].endswith("Error code: 40"), texts[0])
        self.assertNotEqual(texts[0], BUILT_IN % 40)
        self.assertEqual(halvorn("inspect", ("path", path)).returncode, 40)


if __name__ == "__main__":
    unittest.main(verbosity=2)
