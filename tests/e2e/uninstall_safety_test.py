"""An uninstaller that deletes only what its installation made, under Wine.

Uninstall.DAT lies in a folder that users may be able to write: a tampered file (each refused form
one line, in one table) leaves every victim file, folder and key in place, each refused line is
reported with its number, and the product's own files still go. A folder that held a user's file
before the installation keeps it with RemoveInstallDirTree; a folder the installation made goes
whole. `/a /d:"C:\\"` is refused before anything is written, and a read-only uninstaller is still
removed by its self-removal batch.

Uses the variables of project_fixture.py.
"""
import os
import subprocess
import uuid

import project_fixture as pf
import uninstall_test as ut
from harness import WINE_RUN, run_stub


def reg_add_key(key):
    subprocess.run(WINE_RUN + ["reg", "add", key, "/f"], capture_output=True, timeout=60)


class UninstallSafety(pf.ProjectTestCase):
    # The helpers of the uninstaller's own tests (not its tests, which run in their own module).
    install = ut.Uninstall.install
    uninstall = ut.Uninstall.uninstall
    uninstaller = ut.Uninstall.uninstaller
    wait_gone = ut.Uninstall.wait_gone

    def victims(self):
        """A folder of files, an empty folder chain and a class key that belong to nobody here."""
        folder = pf.scratch_dir("victim")
        self.addCleanup(pf.remove_tree, folder)
        os.makedirs(pf.linux_path(folder) + "/empty/chain")
        for name in ("abs.txt", "dots.txt", "nul.txt", "prefix.txt", "slash.txt"):
            with open(pf.linux_path(folder) + "/" + name, "wb") as f:
                f.write(name.encode())
        # A file on another drive: Z: is the Linux root.
        other = os.path.join(self.work, "other-drive.txt")
        with open(other, "wb") as f:
            f.write(b"other")
        class_key = ".halvorn-victim-%s" % uuid.uuid4().hex[:6]
        reg_add_key("HKCR\\" + class_key)
        self.addCleanup(pf.delete_registry_key, "HKCR\\" + class_key)
        return folder, pf.wine_path(other), class_key

    def test_tampered_records_are_refused_and_the_products_files_still_go(self):
        name = "Halvorn Uninstall Tampered %s" % uuid.uuid4().hex[:6]
        target, key = self.install(name)
        uninstaller = self.uninstaller(key)
        # The installation ran elevated: the folder of Uninstall.exe and Uninstall.DAT was closed to
        # everyone but administrators and the system (the access list itself is checked by the
        # Windows tests; Wine does not enforce it on the files of its prefix).
        log = pf.read_file(target + "\\Uninstall\\Install.LOG")
        self.assertIn(('Restricting rights to directory "%s\\Uninstall"...OK' % target).encode(), log)
        victim, other, class_key = self.victims()
        up = "..\\" * (target.count("\\"))
        refused = [
            victim + "\\abs.txt",                                   # absolute, outside
            target + "\\..\\" + victim.split("\\")[-1] + "\\dots.txt",  # ".." out of the folder
            "abs.txt",                                              # relative to the current folder
            up + victim[3:] + "\\abs.txt",                          # relative, climbing
            "\\" + victim[3:] + "\\abs.txt",                        # the current drive's root
            other,                                                  # another drive
            target + "\\viewer.txt\0" + victim + "\\nul.txt",       # text after a NUL
            "\\\\?\\" + victim + "\\prefix.txt",                    # device prefix
            "\\\\.\\" + victim + "\\prefix.txt",
            target + "\\con",                                        # device name
            victim.replace("\\", "/") + "/slash.txt",               # other separators, still outside
            "~" + victim + "\\empty\\chain",                        # a folder chain outside
            "~" + target,                                           # the installation folder itself
            "~C:\\",
            "!" + class_key,                                        # a class key no association names
            "!CLSID",
        ]
        data_file = target + "\\Uninstall\\Uninstall.DAT"
        data = pf.read_file(data_file)
        cut = data.index(ut.STRINGS_HEADER)
        lines_before = data[:cut].count(b"\r\n")
        tampered = data[:cut] + b"".join(line.encode("latin-1") + b"\r\n" for line in refused) + data[cut:]
        with open(pf.linux_path(data_file), "wb") as f:
            f.write(tampered)
        before = pf.list_tree(victim)

        run = self.uninstall(key, quiet=False, answers=["yes", "ok"])
        self.assertEqual(run.exit_code, 0, run.records)
        # Every refused line is reported with its number; the run counts as failed in part.
        summary = run.boxes()[-1]["text"]
        for index, line in enumerate(refused):
            self.assertIn("Refused line %d of Uninstall.DAT" % (lines_before + index + 1), summary, line)
        # Nothing of the victims went; everything of the product did.
        self.assertEqual(pf.list_tree(victim), before)
        self.assertTrue(os.path.exists(pf.linux_path(other)))
        self.assertIsNotNone(pf.registry_values("HKCR\\" + class_key))
        for product_file in ("viewer.txt", "docs"):
            self.assertFalse(pf.exists(target + "\\" + product_file), product_file)

        # The refused lines are not written back: a second run completes the removal.
        run = self.uninstall(key, quiet=True)
        self.assertEqual((run.exit_code, run.boxes()), (0, []))
        self.wait_gone(uninstaller)
        self.assertIsNone(pf.registry_values(key))
        self.assertEqual(pf.list_tree(victim), before)

    def test_tree_removal_keeps_a_folder_that_was_there_before(self):
        options = ("UninstallSupport", "RemoveInstallDirTree")
        # A folder the user had: only the product's files go.
        name = "Halvorn Uninstall OwnFolder %s" % uuid.uuid4().hex[:6]
        existing = pf.scratch_dir("existing")
        os.makedirs(pf.linux_path(existing))
        with open(pf.linux_path(existing) + "/mine.txt", "wb") as f:
            f.write(b"mine")
        target, key = self.install(name, options=options, target=existing)
        self.assertIsNone(pf.registry_value(key, "InstallDirCreated"))
        uninstaller = self.uninstaller(key)
        run = self.uninstall(key)
        self.assertEqual(run.exit_code, 0, run.records)
        self.wait_gone(uninstaller)
        self.assertIsNone(pf.registry_values(key))
        self.assertEqual(pf.list_tree(target), ["mine.txt"])

        # A folder the installation made goes whole, also with what was added to it later.
        name = "Halvorn Uninstall NewFolder %s" % uuid.uuid4().hex[:6]
        target, key = self.install(name, options=options)
        self.assertEqual(pf.registry_value(key, "InstallDirCreated"), 1)
        with open(pf.linux_path(target) + "/docs/later.txt", "wb") as f:
            f.write(b"later")
        run = self.uninstall(key)
        self.assertEqual(run.exit_code, 0, run.records)
        self.wait_gone(target)

    def test_a_read_only_uninstaller_is_still_removed(self):
        # The self-removal batch clears the attribute; before, it tried to delete it forever.
        name = "Halvorn Uninstall ReadOnly %s" % uuid.uuid4().hex[:6]
        target, key = self.install(name)
        uninstaller = self.uninstaller(key)
        subprocess.run(WINE_RUN + ["attrib", "+r", uninstaller], capture_output=True, timeout=60)
        run = self.uninstall(key)
        self.assertEqual(run.exit_code, 0, run.records)
        self.wait_gone(uninstaller, seconds=60)
        self.wait_gone(target)

    def test_a_drive_root_is_refused_in_automatic_mode(self):
        name = "Halvorn Uninstall Root %s" % uuid.uuid4().hex[:6]
        key = ut.UNINSTALL_KEY + "\\" + name
        self.addCleanup(pf.delete_registry_key, key)
        setup = pf.build_installer(os.path.join(self.work, "root"), ut.project(name, ut.VIEWER_FILES),
                                   ut.VIEWER_DATA)
        run = run_stub('/a /d:"C:\\"', stub=setup)
        self.assertEqual(run.exit_code, 1, run.records)
        result = [r for r in run.records if r["kind"] == "result"][-1]
        self.assertEqual((result["outcome"], result["error"]),
                         ("failed", "Please choose a folder, not the top folder of a drive."))
        self.assertIsNone(pf.registry_values(key))
        self.assertFalse(pf.exists("C:\\viewer.txt"))

