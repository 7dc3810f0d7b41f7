"""The end of real installations under Wine: Install.LOG with one section per run, the product's
entry in the uninstall list with its extra values and InstallDirValue, the uninstaller and
Uninstall.DAT, a reinstall over it, and the deletions phase before the files (patterns, recursive
lines, a size condition, and a date that cannot be read stopping the run with code 65).

Uses the variables of project_fixture.py.
"""
import os
import re
import unittest
import uuid

import project_fixture as pf
from harness import run_stub

UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


def project(name, options, product="", tables=""):
    text = "options = [%s]\n\n" % ", ".join('"%s"' % o for o in options)
    text += '[product]\nname = "%s"\ninstall_dir = "Halvorn Tests\\\\Log"\n%s\n' % (name, product)
    text += '[[files]]\nsource = "files/a.txt"\n\n' + tables
    return text


def sections(log):
    """The sections of a log text, each without the empty line that starts it."""
    return log.split("\r\nInstallation log for: ")[1:]


class InstallEnd(pf.ProjectTestCase):
    def setUp(self):
        super().setUp()
        self.target = pf.scratch_dir("log")
        self.addCleanup(pf.remove_tree, self.target)
        self.name = "Log Test " + uuid.uuid4().hex[:8]
        self.addCleanup(pf.delete_registry_key, UNINSTALL_KEY + self.name)

    def install(self, setup, directory=True):
        return run_stub('/a /d:"%s"' % self.target if directory else "/a", stub=setup)

    def put(self, relative, data):
        path = pf.linux_path(self.target + "\\" + relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def log(self, relative="uninst\\Install.LOG"):
        return (pf.read_file(self.target + "\\" + relative) or b"").decode("latin-1")

    def test_registration_log_and_reinstall(self):
        own_key = "HKCU\\Software\\HalvornE2E-" + uuid.uuid4().hex[:8]
        self.addCleanup(pf.delete_registry_key, own_key)
        tables = (
            "[[uninstall_values]]\nname = \"Comments\"\ntype = 1\nvalue = 'In %%InstallDir%%'\n\n"
            "[[uninstall_values]]\nname = \"NoModify\"\ntype = 4\nvalue = \"1\"\n\n"
            "[[uninstall_values]]\nname = '\\%s\\Extra\\Path'\ntype = 2\nvalue = '%%InstallDir%%\\bin'\n"
        ) % own_key
        product = ('version = "3.12"\npublisher = "Halvorn Tests"\nuninstall_subdir = "uninst"\n'
                   "install_dir_value = '\\%s\\InstallDir'\n" % own_key)
        setup = pf.build_installer(self.work, project(self.name, ["UninstallSupport", "AlwaysWriteLog"],
                                                      product, tables), {"files/a.txt": b"alpha"})
        run = self.install(setup)
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(run.boxes(), [], run.records)

        (section,) = sections(self.log())
        self.assertTrue(section.startswith(self.name + "\r\nInstall date: "), section)
        self.assertRegex(section, r"Install date: \d{1,2}-[A-Z][a-z]{2}-\d{4} \d{1,2}:\d\d:\d\d[ap]\r\n")
        for line in ("Install type: New\r\n", "Install location: %s\r\n" % self.target,
                     "Installer version: 22.0\r\n", "Product version: 3.12\r\n", "Operating system: Windows"):
            self.assertIn(line, section)
        self.assertNotIn("Overwriting version", section)
        self.assertTrue(section.endswith("\r\n\r\nInstallation Complete\r\n\r\n"), section)

        values = pf.registry_values(UNINSTALL_KEY + self.name)
        self.assertIsNotNone(values)
        uninstaller = self.target + "\\uninst\\Uninstall.exe"
        self.assertEqual(values["UninstallString"], '"%s" /u:"%s"' % (uninstaller, self.name))
        self.assertEqual(values["QuietUninstallString"], '"%s" /a /u:"%s"' % (uninstaller, self.name))
        self.assertTrue(pf.exists(uninstaller))
        self.assertTrue(pf.exists(self.target + "\\uninst\\Uninstall.DAT"))
        self.assertEqual(values["DisplayName"], self.name)
        self.assertTrue(values["InstallSource"].lower().endswith("\\setup.exe"), values["InstallSource"])
        self.assertEqual((values["DisplayVersion"], values["VersionMajor"], values["VersionMinor"]), ("3.12", 3, 12))
        self.assertEqual(values["Publisher"], "Halvorn Tests")
        self.assertEqual(values["UninstallSubdir"], "uninst")
        self.assertGreaterEqual(values["EstimatedSize"], 1)
        self.assertEqual(values["InstallLocation"], self.target)
        self.assertRegex(values["InstallDate"], r"^\d{1,2}/\d{1,2}/\d\d$")
        self.assertEqual(values["Comments"], "In " + self.target)
        self.assertEqual(values["NoModify"], 1)
        self.assertNotIn("SharedFiles", values)
        self.assertEqual(pf.registry_value(own_key, "InstallDir"), self.target)
        self.assertIsNotNone(pf.registry_value(own_key + "\\Extra", "Path"))

        # Again, without a directory: the earlier installation is found and installed over.
        run = self.install(setup, directory=False)
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(run.boxes(), [], run.records)
        first, second = sections(self.log())
        self.assertEqual(first, section)
        self.assertIn("Install type: Reinstall\r\n", second)
        self.assertIn("Overwriting version: 3.12\r\n", second)

    def test_errors_write_the_log_without_asking_in_automatic_mode(self):
        tables = "[[uninstall_values]]\nname = '\\HKXX\\Nowhere\\Value'\nvalue = \"x\"\n"
        setup = pf.build_installer(self.work, project(self.name, ["UninstallSupport"], 'uninstall_subdir = "uninst"\n',
                                                      tables), {"files/a.txt": b"alpha"})
        run = self.install(setup)
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(run.boxes(), [], run.records)
        (section,) = sections(self.log())
        self.assertIn('\r\n\r\nFailed to save data in registry key "\\HKXX\\Nowhere\\Value": ', section)
        self.assertNotIn("Installation Complete", section)
        # A failed extra value does not fail the registration.
        self.assertIsNotNone(pf.registry_value(UNINSTALL_KEY + self.name, "UninstallString"))

    def test_deletions_before_the_files(self):
        for name, size in (("old\\a.tmp", 1), ("old\\keep.txt", 1), ("old\\b.old", 1), ("logs\\x.log", 1),
                           ("logs\\sub\\deep\\y.log", 1), ("logs\\z.txt", 1), ("big.bin", 100), ("small.bin", 99)):
            self.put(name, b"x" * size)
        tables = ("[[deletions]]\nfile_spec = 'old\\*.tmp;*.old'\n\n"
                  "[[deletions]]\nfile_spec = '%InstallDir%\\logs\\*.log /s'\n\n"
                  "[[deletions]]\nfile_spec = '*.bin'\ncondition = 5\nvalue = \"100\"\n")
        setup = pf.build_installer(self.work, project(self.name, ["AlwaysWriteLog"], "", tables),
                                   {"files/a.txt": b"alpha"})
        run = self.install(setup)
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(run.boxes(), [], run.records)
        self.assertEqual(sorted(pf.list_tree(self.target)),
                         ["Install.LOG", "a.txt", "logs\\z.txt", "old\\keep.txt", "small.bin"])
        (section,) = sections(self.log("Install.LOG"))
        self.assertNotIn("Install type", section)
        deleted = re.findall(r"Deleted file: (.*)\r\n", section)
        self.assertEqual(sorted(deleted), sorted(self.target + "\\" + n for n in (
            "old\\a.tmp", "old\\b.old", "logs\\x.log", "logs\\sub\\deep\\y.log", "big.bin")))

    def test_unreadable_deletion_date_stops_only_with_a_matched_file(self):
        tables = "[[deletions]]\nfile_spec = 'a.old'\ncondition = 1\nvalue = \"2026-31-01\"\n"
        setup = pf.build_installer(self.work, project(self.name, [], "", tables), {"files/a.txt": b"alpha"})
        run = self.install(setup)
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(run.boxes(), [], run.records)
        self.assertEqual(pf.read_file(self.target + "\\a.txt"), b"alpha")

        self.put("a.old", b"old")
        pf.remove_tree(self.target + "\\a.txt")
        run = self.install(setup)
        self.assertEqual(run.exit_code, 1)
        (box,) = run.boxes()
        self.assertTrue(box["text"].endswith("Error code: 65"), box)
        self.assertTrue(pf.exists(self.target + "\\a.old"))
        self.assertFalse(pf.exists(self.target + "\\a.txt"))


    def test_interactive_end_asks_about_errors_or_says_complete(self):
        tables = "[[uninstall_values]]\nname = '\\HKXX\\Nowhere\\Value'\nvalue = \"x\"\n"
        setup = pf.build_installer(self.work, project(self.name, ["UninstallSupport", "NoGreeting"],
                                                      'uninstall_subdir = "uninst"\n', tables),
                                   {"files/a.txt": b"alpha"})
        run = run_stub('/d:"%s"' % self.target, stub=setup, answers=["no"])
        self.assertEqual(run.exit_code, 1)
        (box,) = run.boxes()
        self.assertEqual((box["icon"], box["caption"], box["answer"]), ("question", "Installation Problems", "no"))
        self.assertIn("\r\n%s\\uninst\\Install.LOG\r\n" % self.target, box["text"])
        self.assertIn("Failed to save data", self.log())

        # Without errors and without option bit 6: the completion message, and no log.
        clean = pf.scratch_dir("log")
        self.addCleanup(pf.remove_tree, clean)
        name = self.name + " clean"
        self.addCleanup(pf.delete_registry_key, UNINSTALL_KEY + name)
        setup = pf.build_installer(self.work, project(name, ["UninstallSupport", "NoGreeting"]),
                                   {"files/a.txt": b"alpha"})
        run = run_stub('/d:"%s"' % clean, stub=setup)
        (box,) = run.boxes()
        self.assertEqual((box["icon"], box["caption"], box["text"]),
                         ("information", "Installation Complete", name + " has been installed on your computer."))
        self.assertEqual(pf.read_file(clean + "\\a.txt"), b"alpha")
        self.assertFalse(pf.exists(clean + "\\Install.LOG"))

if __name__ == "__main__":
    unittest.main()
