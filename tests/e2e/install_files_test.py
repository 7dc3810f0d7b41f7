"""The file phase of real installers under Wine: new files with their stamps and attributes, the
replacement rules of shared, system and "if newer" files against files already there, a file held
open by another process replaced at the next restart, an archive split over volume files (and a
missing one answered through the automation), both chunk codecs, and damaged chunks and entries
with their codes.

Besides the variables of project_fixture.py: HALVORN_HOLD_FILE names tools/hold_file.exe and
HALVORN_VERSIONED_FIXTURE a program with a version resource (FileVersion 5.1.2600.0).
"""
import os
import struct
import subprocess
import tempfile
import time
import unittest

import project_fixture as pf
from harness import LAUNCH, WINE_RUN, Run, parse_records, run_stub, windows_path

HOLD_FILE = os.environ.get("HALVORN_HOLD_FILE", "")
VERSIONED = os.environ.get("HALVORN_VERSIONED_FIXTURE", "")

SESSION_MANAGER = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager"
PENDING = "PendingFileRenameOperations"
STAMP = "2020-04-05T06:07:08"
STAMP_TIME = time.mktime((2020, 4, 5, 6, 7, 8, 0, 0, -1))  # Wine's local time is the host's
CHUNK_HEADER = 12


def run_without_streams(setup, arguments, timeout=120):
    """run_stub, but the program gets no output streams: Wine services that it starts while
    another program keeps the session alive would hold captured streams open until that ends."""
    with tempfile.TemporaryDirectory(prefix="halvorn-e2e-") as work:
        record = os.path.join(work, "ui.txt")
        env = dict(os.environ, HALVORN_AUTOMATION=windows_path(record), HALVORN_ANSWERS="",
                   HALVORN_LAUNCH_COMMAND_LINE='"%s" %s' % (windows_path(setup), arguments))
        env.pop("HALVORN_LAUNCH_APPLICATION", None)
        p = subprocess.run(WINE_RUN + [LAUNCH], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=timeout, cwd=work)
        text = ""
        if os.path.exists(record):
            with open(record, "rb") as f:
                text = f.read().decode("latin-1")
        return Run(p.returncode, parse_records(text), b"", b"")


def project(files, options=(), extra=""):
    head = "options = [%s]\n\n" % ", ".join('"%s"' % o for o in options)
    head += '[product]\nname = "Files Test"\ninstall_dir = "Halvorn Tests\\\\Files"\n' + extra + "\n"
    return head + "\n".join("[[files]]\n" + f for f in files)


class Payload:
    """The payload of a built installer: header fields, and the chunks and entries of an archive
    built without compression (whose entries can be found and edited)."""

    def __init__(self, data):
        self.data = bytearray(data)
        pe = struct.unpack_from("<H", self.data, 0x3C)[0]
        count = struct.unpack_from("<H", self.data, pe + 6)[0]
        table = pe + 0x18 + struct.unpack_from("<H", self.data, pe + 0x14)[0]
        for i in range(count):
            entry = table + 40 * i
            if self.data[entry:entry + 8].rstrip(b"\0") == b".setup":
                self.section = struct.unpack_from("<I", self.data, entry + 20)[0]
        s = self.section
        self.file_count = self.get(s + 24)
        self.archive = s + 36 + 4 * self.file_count + self.get(s + 8)

    def get(self, offset):
        return struct.unpack_from("<i", self.data, offset)[0]

    def put(self, offset, value):
        struct.pack_into("<i", self.data, offset, value)

    @property
    def archive_length(self):
        return self.get(self.section + 28)

    def chunks(self):
        """(offset of the chunk header, stored size) of each chunk. The builder writes every chunk
        header with its CRC-32C: stored size, additive checksum, CRC-32C, 12 bytes."""
        out, at, end = [], self.archive, self.archive + self.archive_length
        while at < end:
            n = self.get(at)
            out.append((at, n))
            at += CHUNK_HEADER + n
        return out

    def add(self, offset, delta):
        """Adds `delta` to the 32-bit word at `offset`."""
        value = (struct.unpack_from("<I", self.data, offset)[0] + delta) & 0xFFFFFFFF
        struct.pack_into("<I", self.data, offset, value)

    def set_keeping_sum(self, offset, value, compensate):
        """Sets the word at `offset` and takes the difference off the word at `compensate`, so the
        archive's additive checksum (and so the header, which the script's CRC-32C covers) stays
        as the builder wrote it: only the stronger checks can find such damage."""
        delta = value - self.get(offset)
        self.put(offset, value)
        self.add(compensate, -delta)


class InstallFiles(pf.ProjectTestCase):
    def setUp(self):
        super().setUp()
        self.target = pf.scratch_dir("files")
        self.addCleanup(pf.remove_tree, self.target)

    def install(self, setup, answers=None):
        return run_stub('/a /d:"%s"' % self.target, stub=setup, answers=answers)

    def log_text(self):
        return (pf.read_file(self.target + "\\Install.LOG") or b"").decode("latin-1")

    def test_new_files_with_stamps_and_attributes(self):
        files = {"files/a.txt": b"alpha", "files/sub/b.bin": bytes(range(256)) * 300, "files/empty.txt": b""}
        setup = pf.build_installer(self.work, project([
            'source = "files/a.txt"\nstamp = %s\nattributes = 1' % STAMP,
            'source = "files/sub/b.bin"\nname = "deep\\\\er\\\\b.bin"\nstamp = %s' % STAMP,
            'source = "files/empty.txt"\nto_uninstall_dir = true',
            'source = "files/a.txt"\ntarget = "%InstallDir%\\\\copies\\\\\\\\"',
            'source = "files/a.txt"\ntarget = "renamed.txt"',
        ], extra='uninstall_subdir = "uninst"'), files)
        run = self.install(setup)
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(run.boxes(), [], run.records)
        self.assertEqual(pf.read_file(self.target + "\\a.txt"), b"alpha")
        self.assertEqual(pf.read_file(self.target + "\\deep\\er\\b.bin"), files["files/sub/b.bin"])
        self.assertEqual(pf.read_file(self.target + "\\uninst\\empty.txt"), b"")
        self.assertEqual(pf.read_file(self.target + "\\copies\\a.txt"), b"alpha")
        self.assertEqual(pf.read_file(self.target + "\\renamed.txt"), b"alpha")
        for name in ("a.txt", "deep\\er\\b.bin"):
            self.assertEqual(os.stat(pf.linux_path(self.target + "\\" + name)).st_mtime, STAMP_TIME, name)
        # Read-only shows on Linux as a file without write permission.
        self.assertEqual(os.stat(pf.linux_path(self.target + "\\a.txt")).st_mode & 0o222, 0)
        self.assertNotEqual(os.stat(pf.linux_path(self.target + "\\copies\\a.txt")).st_mode & 0o222, 0)

    def test_replacement_rules_against_existing_files(self):
        if not VERSIONED:
            self.skipTest("HALVORN_VERSIONED_FIXTURE must be set")
        shared = self.target + "\\shared"
        system = "C:\\windows\\system32\\hvtest-%s.dll" % self.target.split("\\")[-1]
        self.addCleanup(pf.remove_tree, system)
        with open(VERSIONED, "rb") as f:
            versioned = f.read()
        existing = {
            shared + "\\same.dll": (b"old same", STAMP_TIME),
            shared + "\\older.dll": (b"old older", STAMP_TIME - 3600),
            self.target + "\\kept.dll": (versioned, STAMP_TIME - 3600),
            self.target + "\\newer.dll": (versioned, STAMP_TIME - 3600),
            self.target + "\\dated.dll": (versioned, STAMP_TIME + 3600),
            system: (b"old system", STAMP_TIME + 60),
        }
        for path, (data, mtime) in existing.items():
            linux = pf.linux_path(path)
            os.makedirs(os.path.dirname(linux), exist_ok=True)
            with open(linux, "wb") as f:
                f.write(data)
            os.utime(linux, (mtime, mtime))
        new = 'source = "files/new.dll"\nstamp = %s\n' % STAMP
        setup = pf.build_installer(self.work, project([
            new + 'name = "same.dll"\nkind = "SharedDirFile"',
            new + 'name = "older.dll"\nkind = "SharedDirFile"',
            new + 'name = "kept.dll"\nkind = "InstallDirIfNewer"\nversion = "5.1.2600.0"',
            new + 'name = "newer.dll"\nkind = "InstallDirIfNewer"\nversion = "5.1.2601"',
            new + 'name = "dated.dll"\nkind = "InstallDirIfNewer"\nversion = "6.0"',
            new + 'name = "%s"\nkind = "SystemFile"\nversion = ""' % system.split("\\")[-1],
        ], options=["AlwaysWriteLog"], extra='shared_path = "%s"' % shared.replace("\\", "\\\\")),
            {"files/new.dll": b"new"})
        run = self.install(setup)
        self.assertEqual(run.exit_code, 1)
        expected = {
            shared + "\\same.dll": (b"old same", " is up to date."),
            shared + "\\older.dll": (b"new", " is out of date and will be replaced."),
            self.target + "\\kept.dll": (versioned, " was not installed because its version is not newer."),
            self.target + "\\newer.dll": (b"new", " is out of date and will be replaced."),
            self.target + "\\dated.dll": (versioned, " was not installed because its date is not newer."),
            system: (b"old system", " was not installed because its date is not newer."),
        }
        log = self.log_text()
        for path, (data, line) in expected.items():
            with self.subTest(path):
                self.assertEqual(pf.read_file(path), data)
                self.assertIn(path.lower() + line, log.lower())

    def test_file_held_open_is_replaced_at_restart(self):
        if not HOLD_FILE:
            self.skipTest("HALVORN_HOLD_FILE must be set")
        before = pf.registry_values(SESSION_MANAGER) or {}
        self.addCleanup(self.restore_pending, before.get(PENDING))
        held = self.target + "\\shared\\held.dll"
        linux = pf.linux_path(held)
        os.makedirs(os.path.dirname(linux))
        with open(linux, "wb") as f:
            f.write(b"in use")
        os.utime(linux, (STAMP_TIME - 3600, STAMP_TIME - 3600))
        marker = linux + ".marker"
        holder = subprocess.Popen(WINE_RUN + [HOLD_FILE, held, pf.wine_path(marker), "120000"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(holder.wait, 130)
        self.addCleanup(lambda: os.path.exists(marker) and os.remove(marker))
        for _ in range(600):
            if os.path.exists(marker):
                break
            time.sleep(0.05)
        self.assertTrue(os.path.exists(marker), "the holder did not start")

        setup = pf.build_installer(self.work, project([
            'source = "files/held.dll"\nkind = "SharedDirFile"\nstamp = %s' % STAMP,
            'source = "files/free.txt"',
        ], options=["AlwaysWriteLog"], extra='shared_path = "%s"' % (self.target + "\\shared").replace("\\", "\\\\")),
            {"files/held.dll": b"replacement", "files/free.txt": b"free"})
        run = run_without_streams(setup, '/a /d:"%s"' % self.target)
        os.remove(marker)
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(pf.read_file(self.target + "\\free.txt"), b"free")
        self.assertEqual(pf.read_file(held), b"in use")
        # The restart is asked for (recorded, not performed) and the move waits for it.
        self.assertEqual(len([r for r in run.records if "reason" in r]), 1, run.records)
        log = self.log_text()
        self.assertIn('"%s" was successfully registered for replacement.' % held, log)
        temp = log.split('Temporary file is "', 1)[1].split('"', 1)[0]
        self.addCleanup(pf.remove_tree, temp)
        self.assertEqual(pf.read_file(temp), b"replacement")
        pending = pf.registry_value(SESSION_MANAGER, PENDING) or []
        self.assertTrue(any(item.lower().endswith(held.lower()) for item in pending), pending)

    def restore_pending(self, value):
        if value is None:
            subprocess.run(WINE_RUN + ["reg", "delete", SESSION_MANAGER, "/v", PENDING, "/f"], capture_output=True)
        else:
            subprocess.run(WINE_RUN + ["reg", "add", SESSION_MANAGER, "/v", PENDING, "/t", "REG_MULTI_SZ", "/d",
                                       "\\0".join(value), "/f"], capture_output=True)

    def test_both_chunk_codecs_install_the_same_files(self):
        # Entries larger than a chunk and entries that share one, through zstd's decoder and the
        # format's own; inspect names the method.
        text = b"".join(b"line %d of a text that repeats itself\r\n" % i for i in range(9000))
        files = {"files/big.txt": text, "files/noise.bin": os.urandom(70000), "files/small.txt": b"small"}
        entries = ['source = "files/big.txt"', 'source = "files/noise.bin"', 'source = "files/small.txt"']
        for codec, method in (("zstd", "compressed (zstd)"), ("block", "compressed,")):
            with self.subTest(codec):
                setup = pf.build_installer(
                    self.work, project(entries, extra='\n[archive]\nchunk_size = 65536\ncodec = "%s"\n' % codec),
                    files, output=codec + ".exe")
                inspected = pf.halvorn("inspect", ("path", setup))
                self.assertEqual(inspected.returncode, 0)
                self.assertIn(method, inspected.stdout)
                run = self.install(setup)
                self.assertEqual(run.exit_code, 1)
                self.assertEqual(run.boxes(), [], run.records)
                for name, data in files.items():
                    self.assertEqual(pf.read_file(self.target + "\\" + os.path.basename(name)), data, name)
                pf.remove_tree(self.target)

    def test_archive_in_volume_files_and_a_missing_one(self):
        files = {"files/one.bin": os.urandom(40000), "files/two.bin": os.urandom(30000)}
        setup = pf.build_installer(self.work, project(['source = "files/one.bin"', 'source = "files/two.bin"'],
                                                      options=["VerifyChecksums"],
                                                      extra='\n[archive]\nfirst_volume_id = 7\n'), files,
                                   extra_args=["--volume-size", "30000"])
        # Random bytes do not shrink: the installer, volume 2 (identifier 7) and volume 3 (8).
        self.assertEqual([os.path.basename(v) for v in pf.volume_files(setup)], ["setup2.VOV", "setup3.VOV"])
        with open(pf.volume_files(setup)[1], "rb") as f:
            self.assertEqual(struct.unpack("<i", f.read(4))[0], 8)
        run = self.install(setup)
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(run.boxes(), [], run.records)
        self.assertEqual(pf.read_file(self.target + "\\one.bin"), files["files/one.bin"])
        self.assertEqual(pf.read_file(self.target + "\\two.bin"), files["files/two.bin"])

        # Volume 3 gone: the question (with the wrong-disk sentence from the second failed open),
        # Cancel, No to the confirmation, Cancel again, Yes: the installation ends.
        pf.remove_tree(self.target)
        os.remove(os.path.join(os.path.dirname(setup), "setup3.VOV"))
        run = self.install(setup, answers=["cancel", "no", "cancel", "yes"])
        self.assertEqual(run.exit_code, 1)
        texts = [b["text"] for b in run.boxes()]
        self.assertEqual(len(texts), 4, run.records)
        drive = pf.wine_path(setup)[0].upper()
        self.assertEqual(texts[0], "Please insert disk 3 into drive %s: and click OK." % drive)
        self.assertEqual(run.boxes()[0]["caption"], "Next Disk")
        self.assertEqual(texts[2], "The file found is not the right disk or it is damaged.\r\n\r\n" + texts[0])
        self.assertEqual(texts[1], texts[3])
        self.assertFalse(pf.exists(self.target + "\\one.bin"))

    def test_damaged_archives_stop_with_their_codes(self):
        # Every byte of the archive counts for its additive checksum, which the header holds, and
        # the header is covered by the script's CRC-32C: damage that leaves the additive sums as
        # they were is what remains, and the chunks' CRC-32C or their headers find it before
        # anything is installed.
        files = {"files/a.txt": b"alpha " * 150, "files/b.txt": b"beta " * 200}
        entries = ['source = "files/a.txt"', 'source = "files/b.txt"']
        stored = pf.build_installer(self.work, project(entries, options=["VerifyChecksums"],
                                                      extra='\n[archive]\ncompression = "none"\n'), files,
                                    output="stored.exe")
        packed = pf.build_installer(self.work, project(entries, options=["VerifyChecksums", "CompressedArchive"]),
                                    files, output="packed.exe")

        def first_chunk(p):
            return p.chunks()[0][0]

        def swapped_blocks(p):
            # Two 512-byte blocks of the chunk's data change places (both 4-byte aligned).
            a = first_chunk(p) + CHUNK_HEADER
            p.data[a:a + 512], p.data[a + 512:a + 1024] = p.data[a + 512:a + 1024], p.data[a:a + 512]

        def plus_minus(p):
            # +1 and -1 on bytes of the same lane of two words of the chunk's data.
            a = first_chunk(p) + CHUNK_HEADER
            p.add(a + 8, 1)
            p.add(a + 16, -1)

        def chunk_field(offset, value):
            # A chunk header field changed, its difference taken off the chunk's CRC-32C field.
            return lambda p: p.set_keeping_sum(first_chunk(p) + offset, value(p), first_chunk(p) + 8)

        cases = [
            ("archive checksum", stored, lambda p: p.add(p.archive + 20, 1), 55),
            ("archive checksum made to match", stored,
             lambda p: (p.add(p.archive + 20, 1), p.add(p.section + 32, 1)), 55),
            ("swapped blocks", stored, swapped_blocks, 62),
            ("plus one minus one", stored, plus_minus, 62),
            ("compressed plus one minus one", packed, plus_minus, 62),
            ("chunk size zero", stored, chunk_field(0, lambda p: 0), 61),
            ("chunk too long", stored, chunk_field(0, lambda p: p.archive_length), 63),
            ("chunk checksum", stored, chunk_field(4, lambda p: p.get(first_chunk(p) + 4) + 1), 62),
        ]
        for what, source, change, code in cases:
            with self.subTest(what):
                with open(source, "rb") as f:
                    p = Payload(f.read())
                change(p)
                path = os.path.join(self.work, "out", what.replace(" ", "_") + ".exe")
                with open(path, "wb") as f:
                    f.write(p.data)
                run = self.install(path)
                self.assertEqual(run.exit_code, 1)
                texts = [b["text"] for b in run.boxes()]
                self.assertEqual(len(texts), 1, run.records)
                self.assertTrue(texts[0].endswith("Error code: %d" % code), texts[0])
                self.assertEqual(pf.halvorn("inspect", ("path", path)).returncode, code)
                pf.remove_tree(self.target)


if __name__ == "__main__":
    unittest.main(verbosity=2)
