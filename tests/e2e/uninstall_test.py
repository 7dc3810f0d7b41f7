"""Real products installed with `setup.exe /a` and removed by their own uninstaller under Wine,
started the way the system's list of installed programs starts it: the command line of the
"QuietUninstallString" or "UninstallString" value of the product's key, run as it stands.

Checked afterwards: files, folders, the product key, Uninstall.DAT, Install.LOG, the uninstaller
(once its self-removal batch has run) and the installation folder are gone, and what the product did
not make stays. Also a file held open during the run, a declined confirmation, an unknown product, a
missing or damaged registration, and shared files counted across two products.

Besides the variables of project_fixture.py: HALVORN_HOLD_FILE names tools/hold_file.exe.
"""
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import uuid

import project_fixture as pf
from harness import LAUNCH, WINE_RUN, Run, parse_records, run_stub, windows_path

HOLD_FILE = os.environ.get("HALVORN_HOLD_FILE", "")
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
SHARED_DLLS = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"
STRINGS_HEADER = b"\r\n\r\n[Strings]\r\n"


def project(name, files, options=("UninstallSupport", "AlwaysWriteLog"), extra="", tail=""):
    head = "options = [%s]\n\n" % ", ".join('"%s"' % o for o in options)
    head += '[product]\nname = "%s"\nversion = "2.5"\nuninstall_subdir = "Uninstall"\n%s\n' % (name, extra)
    return head + "\n".join("[[files]]\n" + f for f in files) + "\n" + tail


VIEWER_FILES = [
    'source = "files/viewer.txt"',
    'source = "files/notes.txt"\nname = "docs\\\\notes.txt"',
    'source = "files/deep.txt"\nname = "docs\\\\more\\\\deep.txt"',
]
VIEWER_DATA = {"files/viewer.txt": b"viewer", "files/notes.txt": b"notes", "files/deep.txt": b"deep"}


def run_uninstaller(command_line, answers=None, timeout=120):
    """harness.run_program without capturing the output: a process that Wine starts for the
    session during the run inherits the launcher's output and can outlive it (as long as another
    test program still runs), so waiting for the end of the output would wait for that."""
    work = tempfile.mkdtemp(prefix="halvorn-e2e-")
    try:
        record = os.path.join(work, "ui.txt")
        env = dict(os.environ, HALVORN_AUTOMATION=windows_path(record), HALVORN_ANSWERS=";".join(answers or []),
                   HALVORN_LAUNCH_COMMAND_LINE=command_line)
        env.pop("HALVORN_LAUNCH_APPLICATION", None)
        p = subprocess.run(WINE_RUN + [LAUNCH], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=timeout, cwd=work)
        text = ""
        if os.path.exists(record):
            with open(record, "rb") as f:
                text = f.read().decode("latin-1")
        return Run(p.returncode, parse_records(text), b"", b"")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def registry_add(key, name, data):
    subprocess.run(WINE_RUN + ["reg", "add", key, "/v", name, "/d", data, "/f"], capture_output=True, timeout=60)


class Uninstall(pf.ProjectTestCase):
    def install(self, name, files=None, data=None, options=("UninstallSupport", "AlwaysWriteLog"), extra="",
                target=None, tail=""):
        """Installs a product of its own name into a fresh folder; returns (target, product key)."""
        target = target or pf.scratch_dir("uninstall")
        self.addCleanup(pf.remove_tree, target)
        key = UNINSTALL_KEY + "\\" + name
        self.addCleanup(pf.delete_registry_key, key)
        work = os.path.join(self.work, uuid.uuid4().hex[:6])
        setup = pf.build_installer(work, project(name, files or VIEWER_FILES, options, extra, tail),
                                   data or VIEWER_DATA)
        run = run_stub('/a /d:"%s"' % target, stub=setup)
        self.assertEqual(run.exit_code, 1, run.records)  # an installation always ends with 1
        if pf.registry_values(key) is None:
            # Says what the run recorded and what the registry answered, to tell a run that
            # stopped early from a registry read that failed.
            query = pf._reg(["query", key], None)
            self.fail("the installation registered nothing: records %s; reg query exit %d: %s %s; files %s"
                      % (run.records, query.returncode, query.stdout[-400:], query.stderr[-400:],
                         pf.list_tree(target)))
        return target, key

    def uninstall(self, key, quiet=True, answers=None):
        command = pf.registry_value(key, "QuietUninstallString" if quiet else "UninstallString")
        self.assertTrue(command, "no uninstall command in %s" % key)
        return run_uninstaller(command, answers=answers)

    def uninstaller(self, key):
        """The uninstaller's path: the first, quoted token of the uninstall command."""
        command = pf.registry_value(key, "UninstallString")
        return command[1:command.index('"', 1)]

    def wait_gone(self, windows_path, seconds=30):
        deadline = time.time() + seconds
        while pf.exists(windows_path) and time.time() < deadline:
            time.sleep(0.2)
        self.assertFalse(pf.exists(windows_path), "%s is still there after %d s" % (windows_path, seconds))

    def hold(self, windows_path):
        """Holds a file open without sharing until the returned release function is called."""
        if not HOLD_FILE:
            self.skipTest("HALVORN_HOLD_FILE must be set")
        marker = os.path.join(self.work, "held-%s" % uuid.uuid4().hex[:6])
        process = subprocess.Popen(WINE_RUN + [HOLD_FILE, windows_path, pf.wine_path(self.work) + "\\" +
                                               os.path.basename(marker), "120000"])
        deadline = time.time() + 30
        while not os.path.exists(marker) and time.time() < deadline:
            time.sleep(0.1)
        self.assertTrue(os.path.exists(marker), "hold_file did not take the file")

        def release():
            if os.path.exists(marker):
                os.remove(marker)
            process.wait(timeout=60)
        self.addCleanup(release)
        return release

    def assert_removed(self, target, key, uninstaller):
        self.wait_gone(uninstaller)
        self.assertIsNone(pf.registry_values(key))
        for name in ("viewer.txt", "docs", "Uninstall\\Uninstall.DAT", "Uninstall\\Install.LOG", "Uninstall"):
            self.assertFalse(pf.exists(target + "\\" + name), name)

    def test_quiet_uninstall_removes_what_the_product_made_and_nothing_else(self):
        name = "Halvorn Uninstall Quiet %s" % uuid.uuid4().hex[:6]
        vendor = "Halvorn E2E %s" % uuid.uuid4().hex[:6]
        target, key = self.install(name, extra='registry_key = "%s\\\\Viewer"' % vendor.replace("\\", "\\\\"))
        uninstaller = self.uninstaller(key)
        self.assertTrue(pf.exists(uninstaller))
        self.assertTrue(pf.exists(target + "\\Uninstall\\Install.LOG"))
        # The product's own keys, as the product itself would have written them.
        registry_add("HKCU\\Software\\%s\\Viewer\\Settings" % vendor, "Theme", "dark")
        self.addCleanup(pf.delete_registry_key, "HKCU\\Software\\%s" % vendor)
        # What the user put into the installation folder is not the product's.
        mine = pf.linux_path(target) + "/mine.txt"
        with open(mine, "wb") as f:
            f.write(b"mine")

        run = self.uninstall(key)
        self.assertEqual(run.exit_code, 0, run.records)
        self.assertEqual(run.boxes(), [])
        self.assert_removed(target, key, uninstaller)
        self.assertEqual(pf.list_tree(target), ["mine.txt"])
        self.assertIsNone(pf.registry_values("HKCU\\Software\\%s" % vendor))

        # A second installation and removal of the same product, this time as the user starts it
        # from the list: the question, then the completion message. Nothing is left behind.
        os.remove(mine)
        target, key = self.install(name, target=target)
        uninstaller = self.uninstaller(key)
        run = self.uninstall(key, quiet=False, answers=["yes", "ok"])
        self.assertEqual(run.exit_code, 0, run.records)
        self.assertEqual([(b["buttons"], b["answer"]) for b in run.boxes()], [("yes,no", "yes"), ("ok", "ok")])
        self.assertEqual(run.boxes()[1]["icon"], "information")
        self.assert_removed(target, key, uninstaller)
        self.wait_gone(target)

    def test_quiet_option_and_kept_log(self):
        # QuietUninstall asks nothing and reports nothing, also when started without /a.
        name = "Halvorn Uninstall KeepLog %s" % uuid.uuid4().hex[:6]
        target, key = self.install(name, options=("UninstallSupport", "AlwaysWriteLog", "KeepLogAtUninstall",
                                                  "QuietUninstall"))
        uninstaller = self.uninstaller(key)
        run = self.uninstall(key, quiet=False)
        self.assertEqual((run.exit_code, run.boxes()), (0, []))
        self.wait_gone(uninstaller)
        self.assertIsNone(pf.registry_values(key))
        self.assertEqual(pf.list_tree(target), ["Uninstall\\Install.LOG"])

    def test_batches_run_before_and_after_the_removal(self):
        name = "Halvorn Uninstall Batches %s" % uuid.uuid4().hex[:6]
        notes = pf.scratch_dir("batches")
        os.makedirs(pf.linux_path(notes))
        self.addCleanup(pf.remove_tree, notes)
        first, second = notes + "\\first.txt", notes + "\\second.txt"
        target = pf.scratch_dir("uninstall")
        # The first runs in the installation folder with the files still there and the product's
        # version in its preamble; the second from the drive's root once Uninstall.DAT is gone.
        batch1 = 'cd > "%s"\nif exist viewer.txt echo files>> "%s"\necho %%Version%%>> "%s"' % (first, first, first)
        batch2 = 'cd > "%s"\nif exist "%s\\Uninstall\\Uninstall.DAT" echo data>> "%s"' % (second, target, second)
        tail = "[batches]\nuninstall1 = '''\n%s\n'''\nuninstall2 = '''\n%s\n'''\n" % (batch1, batch2)
        target, key = self.install(name, tail=tail, target=target,
                                   options=("UninstallSupport", "HideUninstallBatch1", "HideUninstallBatch2"))
        run = self.uninstall(key)
        self.assertEqual(run.exit_code, 0, run.records)
        self.assertEqual(pf.read_file(first).split(), [target.encode(), b"files", b"2.5"])
        self.assertEqual(pf.read_file(second).split(), [b"C:\\"])

    def test_held_file_keeps_the_product_listed_until_a_second_run(self):
        name = "Halvorn Uninstall Held %s" % uuid.uuid4().hex[:6]
        target, key = self.install(name)
        uninstaller = self.uninstaller(key)
        held = target + "\\docs\\notes.txt"
        release = self.hold(held)

        run = self.uninstall(key, quiet=False, answers=["yes", "ok"])
        self.assertEqual(run.exit_code, 0, run.records)
        boxes = run.boxes()
        self.assertEqual(len(boxes), 2, run.records)
        self.assertEqual(boxes[1]["icon"], "warning")
        self.assertIn(held, boxes[1]["text"])
        self.assertIsNotNone(pf.registry_values(key), "the product must stay listed")
        self.assertTrue(pf.exists(uninstaller))
        self.assertFalse(pf.exists(target + "\\viewer.txt"))
        self.assertFalse(pf.exists(target + "\\docs\\more"))
        data = pf.read_file(target + "\\Uninstall\\Uninstall.DAT")
        self.assertIsNotNone(data)
        # The held file, and its folder for the retry to remove.
        self.assertTrue(data.startswith(held.encode() + b"\r\n~" + target.encode() + b"\\docs\r\n" +
                                        STRINGS_HEADER), data[:200])
        self.assertNotIn(b"~" + target.encode() + b"\r\n", data.split(STRINGS_HEADER)[0])

        release()
        run = self.uninstall(key)
        self.assertEqual(run.exit_code, 0, run.records)
        self.assertEqual(run.boxes(), [])
        self.wait_gone(uninstaller)
        self.assertIsNone(pf.registry_values(key))
        self.assertFalse(pf.exists(held))
        self.assertFalse(pf.exists(target + "\\Uninstall\\Uninstall.DAT"))

    def test_product_windows_are_asked_to_close(self):
        name = "Halvorn Uninstall Windows %s" % uuid.uuid4().hex[:6]
        tail = '[[close_windows]]\nclass_name = "Notepad"\nbefore_uninstall = true\n'
        target, key = self.install(name, tail=tail)
        notepad = subprocess.Popen(WINE_RUN + ["notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: notepad.poll() is not None or notepad.kill())
        time.sleep(3)  # until its window is there
        self.assertIsNone(notepad.poll(), "notepad did not start")
        run = self.uninstall(key)
        self.assertEqual(run.exit_code, 0, run.records)
        self.assertEqual(notepad.wait(timeout=30), 0)

    def test_declining_the_question_changes_nothing(self):
        name = "Halvorn Uninstall Declined %s" % uuid.uuid4().hex[:6]
        target, key = self.install(name)
        before = pf.list_tree(target)
        values = pf.registry_values(key)
        run = self.uninstall(key, quiet=False, answers=["no"])
        self.assertEqual(run.exit_code, 1, run.records)
        self.assertEqual([b["buttons"] for b in run.boxes()], ["yes,no"])
        self.assertEqual(pf.list_tree(target), before)
        self.assertEqual(pf.registry_values(key), values)

    def test_unknown_product(self):
        name = "Halvorn No Such Product %s" % uuid.uuid4().hex[:6]
        run = run_stub('/u:"%s"' % name)
        self.assertEqual(run.exit_code, 0, run.records)
        self.assertEqual([(b["icon"], b["text"]) for b in run.boxes()],
                         [("error", "No product named '%s' is installed." % name)])

    def test_missing_or_damaged_registration_removes_nothing(self):
        name = "Halvorn Uninstall Damaged %s" % uuid.uuid4().hex[:6]
        target, key = self.install(name)
        data_file = target + "\\Uninstall\\Uninstall.DAT"
        saved = pf.read_file(data_file)
        os.remove(pf.linux_path(data_file))
        before = pf.list_tree(target)

        run = self.uninstall(key, quiet=False)
        self.assertEqual(run.exit_code, 0, run.records)
        self.assertEqual(len(run.boxes()), 1, run.records)
        self.assertEqual(run.boxes()[0]["text"],
                         "The uninstall information for %s could not be loaded.\r\n\r\nFilepath: %s\r\n"
                         "Code 3: The file was not found." % (name, data_file))
        self.assertEqual(pf.list_tree(target), before)
        self.assertIsNotNone(pf.registry_values(key))

        # Quiet, the same failure shows nothing and still removes nothing.
        run = self.uninstall(key, quiet=True)
        self.assertEqual((run.exit_code, run.boxes()), (0, []))
        self.assertEqual(pf.list_tree(target), before)

        # Without its installation folder the registration is corrupt.
        with open(pf.linux_path(data_file), "wb") as f:
            f.write(saved)
        subprocess.run(WINE_RUN + ["reg", "delete", key, "/v", "InstallLocation", "/f"], capture_output=True,
                       timeout=60)
        run = self.uninstall(key, quiet=False)
        self.assertEqual(run.exit_code, 0, run.records)
        self.assertEqual([b["text"] for b in run.boxes()],
                         ["The uninstall information for %s is corrupt.\r\n\r\nThe uninstallation cannot be "
                          "performed." % name])
        self.assertEqual(pf.list_tree(target), sorted(before + ["Uninstall\\Uninstall.DAT"]))

    def test_shared_files_are_counted_across_products(self):
        shared = pf.scratch_dir("shared")
        self.addCleanup(pf.remove_tree, shared)
        extra = 'shared_path = "%s"' % shared.replace("\\", "\\\\")
        files = [
            'source = "files/common.dll"\nkind = "SharedDirFile"',
            'source = "files/kept.dll"\nkind = "SharedDirFile"\npermanent = true',
        ]
        data = {"files/common.dll": b"common", "files/kept.dll": b"kept"}
        first, first_key = self.install("Halvorn Shared A %s" % uuid.uuid4().hex[:6], files, data, extra=extra)
        second, second_key = self.install("Halvorn Shared B %s" % uuid.uuid4().hex[:6], files, data, extra=extra)
        common, kept = shared + "\\common.dll", shared + "\\kept.dll"
        self.addCleanup(subprocess.run, WINE_RUN + ["reg", "delete", SHARED_DLLS, "/v", kept, "/f"],
                        capture_output=True, timeout=60)
        self.assertEqual(pf.registry_value(SHARED_DLLS, common), 2)
        self.assertEqual(pf.registry_value(SHARED_DLLS, kept), 2)

        run = self.uninstall(first_key)
        self.assertEqual(run.exit_code, 0, run.records)
        self.assertEqual(pf.registry_value(SHARED_DLLS, common), 1)
        self.assertTrue(pf.exists(common))

        run = self.uninstall(second_key)
        self.assertEqual(run.exit_code, 0, run.records)
        self.assertIsNone(pf.registry_value(SHARED_DLLS, common))
        self.assertFalse(pf.exists(common))
        # The blank marker: counted down to nothing, never deleted.
        self.assertIsNone(pf.registry_value(SHARED_DLLS, kept))
        self.assertEqual(pf.read_file(kept), b"kept")


if __name__ == "__main__":
    unittest.main()
