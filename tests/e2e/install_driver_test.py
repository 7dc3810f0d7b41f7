"""The install driver end to end: new installations, reinstallations and upgrades over an earlier
installation, the directory checks and the refusals before anything is installed.

Every installer is built with the builder from a small project and run under Wine; what it left
(files, the product's uninstall key, Install.LOG) is read back from the prefix.
"""
import unittest

import project_fixture as pf
from harness import run_stub

UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


def project(name, version, options, extra=""):
    return """
options = [%s]
[product]
name = "%s"
version = "%s"
uninstall_subdir = "Uninstall"
[batches]
upgrade = "echo upgrading from here"
reinstall = "echo reinstalling here"
[[files]]
source = "files/app.txt"
%s
""" % (", ".join('"%s"' % o for o in options), name, version, extra)


def dialogs(run, name=None):
    return [r for r in run.records if r["kind"] == "dialog" and (name is None or r["name"] == name)]


class InstallDriver(pf.ProjectTestCase):
    def product(self, tag):
        name = "Halvorn E2E %s %s" % (tag, pf.uuid.uuid4().hex[:6])
        target = pf.scratch_dir(tag)
        self.addCleanup(pf.remove_tree, target)
        self.addCleanup(pf.delete_registry_key, UNINSTALL_KEY + name)
        return name, target

    def build(self, name, version, options, content, extra=""):
        return pf.build_installer(self.work, project(name, version, options, extra), {"files/app.txt": content},
                                  output="setup-%s.exe" % version)

    def log_sections(self, target):
        text = (pf.read_file(target + "\\Uninstall\\Install.LOG") or b"").decode("latin-1")
        return text.split("\r\nInstallation log for: ")[1:]

    def test_new_installation_then_reinstallation_and_upgrade(self):
        name, target = self.product("versions")
        options = ["UninstallSupport", "AlwaysWriteLog", "CompareVersions", "NoGreeting",
                   "HideUpgradeBatch", "HideReinstallBatch"]

        # A new installation: the files, the registration, a log section, exit code 1.
        run = run_stub('/a /d:"%s"' % target, stub=self.build(name, "1.0", options, b"one"))
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(run.boxes(), [])
        self.assertEqual(pf.read_file(target + "\\app.txt"), b"one")
        self.assertTrue(pf.exists(target + "\\Uninstall\\Uninstall.DAT"))
        values = pf.registry_values(UNINSTALL_KEY + name)
        uninstaller = target + "\\Uninstall\\Uninstall.exe"
        self.assertEqual(values["InstallLocation"], target)
        self.assertEqual(values["UninstallString"], '"%s" /u:"%s"' % (uninstaller, name))
        self.assertEqual(values["QuietUninstallString"], '"%s" /a /u:"%s"' % (uninstaller, name))
        self.assertEqual(values["DisplayVersion"], "1.0")
        self.assertTrue(pf.exists(uninstaller))
        [first] = self.log_sections(target)
        self.assertIn("Install type: New\r\n", first)
        self.assertIn("Product version: 1.0\r\n", first)
        self.assertNotIn("Overwriting version", first)
        self.assertTrue(first.endswith("Installation Complete\r\n\r\n"), first)

        # Automatic mode over it: a reinstallation without a question, into the earlier folder even
        # though /d: names another, and never an upgrade.
        elsewhere = pf.scratch_dir("elsewhere")
        self.addCleanup(pf.remove_tree, elsewhere)
        run = run_stub('/a /d:"%s"' % elsewhere, stub=self.build(name, "2.0", options, b"two"))
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(run.boxes(), [])
        self.assertEqual(pf.read_file(target + "\\app.txt"), b"two")
        self.assertFalse(pf.exists(elsewhere))
        second = self.log_sections(target)[1]
        self.assertIn("Install type: Reinstall\r\n", second)
        self.assertIn("Overwriting version: 1.0\r\n", second)
        self.assertIn("Running Reinstall Batch...", second)
        self.assertNotIn("Upgrade Batch", second)

        # Interactively, a newer version asks the upgrade question; No leaves everything as it was.
        setup3 = self.build(name, "3.0", options, b"three")
        run = run_stub("", stub=setup3, answers=["no"])
        self.assertEqual(run.exit_code, 1)
        [question] = run.boxes()
        self.assertEqual(question["caption"], "%s Is Already Installed" % name)
        self.assertEqual(question["text"],
                         "An older version of %s is installed in this folder and will be upgraded:\r\n%s\r\n\r\n"
                         "Do you want to install over it?" % (name, target))
        self.assertEqual(pf.read_file(target + "\\app.txt"), b"two")

        # Yes upgrades: the upgrade batch runs as well as the reinstall batch.
        run = run_stub("", stub=setup3, answers=["yes", "ok"])
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(pf.read_file(target + "\\app.txt"), b"three")
        third = self.log_sections(target)[2]
        self.assertIn("Running Upgrade Batch...", third)
        self.assertIn("Running Reinstall Batch...", third)
        self.assertIn("Overwriting version: 2.0\r\n", third)
        self.assertEqual(pf.registry_value(UNINSTALL_KEY + name, "DisplayVersion"), "3.0")
        # The end of an interactive run is the completion message.
        self.assertEqual(run.boxes()[-1]["text"], "%s has been installed on your computer." % name)

    def test_no_reinstall_question_and_minimum_version(self):
        name, target = self.product("minimum")
        base = ["UninstallSupport", "NoGreeting"]
        run_stub('/a /d:"%s"' % target, stub=self.build(name, "1.0", base, b"one"))
        self.assertEqual(pf.read_file(target + "\\app.txt"), b"one")

        # NoReinstallQuestion: an interactive run goes over it without asking.
        run = run_stub("", stub=self.build(name, "1.1", base + ["NoReinstallQuestion", "NoCompletionMessage"], b"x"))
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(run.boxes(), [])
        self.assertEqual(pf.read_file(target + "\\app.txt"), b"x")

        # RequireMinimumPreviousVersion without a minimum refuses any earlier installation, and
        # says so even in automatic mode.
        run = run_stub("/a", stub=self.build(name, "2.0", base + ["RequireMinimumPreviousVersion"], b"y"))
        self.assertEqual(run.exit_code, 1)
        [box] = run.boxes()
        self.assertIn("is too old to be upgraded", box["text"])
        self.assertEqual(pf.read_file(target + "\\app.txt"), b"x")

    def test_directory_page_refuses_roots_and_program_files(self):
        name, target = self.product("directory")
        setup = self.build(name, "1.0", ["AskInstallDir", "NoGreeting", "NoCompletionMessage"], b"d")
        program_files = "C:\\Program Files"
        run = run_stub("", stub=setup, answers=["C:\\", "ok", program_files + "\\", "ok", target])
        self.assertEqual(run.exit_code, 1)
        pages = dialogs(run, "directory")
        self.assertEqual([p["value"] for p in pages], ["C:\\", program_files + "\\", target])
        errors = [b["text"] for b in run.boxes()]
        self.assertEqual(len(errors), 2, errors)
        self.assertIn(program_files, errors[1])
        self.assertEqual(pf.read_file(target + "\\app.txt"), b"d")

        # Cancel on the page ends the run before anything is installed.
        other = pf.scratch_dir("cancelled")
        run = run_stub('/d:"%s"' % other, stub=setup, answers=["cancel"])
        self.assertEqual(run.exit_code, 1)
        self.assertFalse(pf.exists(other))

    def test_refusals_before_anything_is_installed(self):
        cases = [
            # A master product that is not installed.
            (["RequireMasterProduct", "NoGreeting"], 'master_product = "Halvorn No Such Master"\n',
             "Halvorn No Such Master"),
            # A password: a wrong answer can only cancel.
            (["NoGreeting"], 'password = "secret"\n', None),
        ]
        for options, product_extra, expected in cases:
            with self.subTest(options=options):
                name, target = self.product("refused")
                text = project(name, "1.0", options).replace('uninstall_subdir', product_extra + 'uninstall_subdir')
                setup = pf.build_installer(self.work, text, {"files/app.txt": b"r"}, output="refused.exe")
                run = run_stub('/d:"%s"' % target, stub=setup, answers=["wrong"])
                self.assertEqual(run.exit_code, 1)
                self.assertFalse(pf.exists(target + "\\app.txt"))
                if expected:
                    self.assertIn(expected, run.boxes()[0]["text"])
                else:
                    self.assertEqual(dialogs(run, "password")[0]["value"], "(hidden)")


if __name__ == "__main__":
    unittest.main()
