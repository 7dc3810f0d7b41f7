"""The wizard as a person uses it: installers run on the test display (Xvfb) without automation and
driven with xdotool's keys (and the window probe's clicks, tests/win/tools/window_probe.cpp). The
sample product goes through greeting, licence (Enter does not accept it), a folder typed by keyboard,
the start-menu page, the progress dialog and the summary, then is removed with the uninstaller's own
progress dialog; a password page stays disabled for the wrong letter case; the language page relabels
itself while the selection moves. Every page is photographed into <build>/screenshots/wizard-*.png.

Besides the variables of project_fixture.py: HALVORN_WINDOW_PROBE names tools/window_probe.exe.
"""
import os
import re
import shutil
import subprocess
import time
import unittest
import uuid

import project_fixture as pf
from background_window_test import PROBE, ShownRun, probe, rect_of, wait_for_window
from harness import LAUNCH

SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "hello")
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
FORWARD, BACK = 1001, 1003
RESULT_CAPTION = "Remove <product>"  # language string 15


def states(facts):
    """{control id: (enabled, visible)} from the probe's child_state lines."""
    out = {}
    for line in facts.get("_states", []):
        number, enabled, visible = line.split("\t")
        out[int(number)] = (enabled == "1", visible == "1")
    return out


def probe_states(caption):
    p = subprocess.run(pf.WINE_RUN + [PROBE, "--title", caption], capture_output=True, timeout=60)
    if p.returncode != 0:
        return None
    lines = p.stdout.decode("latin-1").replace("\r\n", "\n").split("\n")
    return states({"_states": [l[len("child_state="):] for l in lines if l.startswith("child_state=")]})


def labels(facts):
    return {number: text for number, _, text in facts["children"]}


class PersonRun(ShownRun):
    """A run on the test display, driven by keys sent to the window of a caption."""

    def key(self, caption, *keys):
        window = self.xwindow(caption)
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=self.env, capture_output=True,
                       timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "80"] + list(keys), env=self.env,
                       capture_output=True, timeout=30)

    def type(self, caption, text):
        window = self.xwindow(caption)
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=self.env, capture_output=True,
                       timeout=10)
        subprocess.run(["xdotool", "type", "--delay", "40", text], env=self.env, capture_output=True, timeout=60)

    def xwindow(self, caption, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            p = subprocess.run(["xdotool", "search", "--name", "^%s$" % caption], env=self.env,
                               capture_output=True, text=True)
            if p.returncode == 0 and p.stdout.split():
                return p.stdout.split()[-1]
            time.sleep(0.2)
        raise AssertionError("no window %r on the display" % caption)

    def shoot(self, name):
        return self.photograph(name, prefix="wizard")


def gone(caption, seconds=5):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if probe("--title", caption) is None:
            return True
        time.sleep(0.3)
    return False


class WizardWindows(pf.ProjectTestCase):
    def setUp(self):
        super().setUp()
        if not (PROBE and LAUNCH and shutil.which("xdotool") and shutil.which("import")):
            self.skipTest("HALVORN_WINDOW_PROBE, HALVORN_LAUNCH, xdotool and ImageMagick are needed")

    def sample(self, name):
        """The sample product under another name, with the start-menu page and visible steps."""
        with open(os.path.join(SAMPLE, "hello.toml"), encoding="utf-8") as f:
            toml = f.read()
        toml = toml.replace('"UninstallSupport",', '"UninstallSupport", "AskStartMenuFolder",', 1)
        # The product's own start-menu folder, named like the product, in place of the sample's.
        toml = re.sub(r'(?m)^start_menu = .*\n', "", toml, count=1)
        toml = toml.replace('name = "Hello"\n', 'name = "%s"\nstart_menu = "%s"\n' % (name, name), 1)
        toml = toml.replace("[wizard]\n", "[wizard]\nminimum_step_time = 700\n", 1)
        files = {}
        for entry in os.listdir(os.path.join(SAMPLE, "files")):
            with open(os.path.join(SAMPLE, "files", entry), "rb") as f:
                files["files/" + entry] = f.read()
        return pf.build_installer(self.work, toml, files)

    def test_sample_installed_and_removed_by_keyboard(self):
        name = "Hello %s" % uuid.uuid4().hex[:6]
        target = pf.scratch_dir("person")
        self.addCleanup(pf.remove_tree, target)
        self.addCleanup(pf.delete_registry_key, UNINSTALL_KEY + name)
        setup = self.sample(name)
        run = PersonRun([setup])
        try:
            greeting = wait_for_window("Welcome")
            self.assertIsNotNone(greeting, "no greeting page")
            self.assertEqual(labels(greeting)[FORWARD], "&Next >")
            window = probe("--class", "VOV Window Class")
            self.assertEqual(greeting["owner"], window["handle"], "the pages are owned by the background")
            run.shoot("greeting")
            run.key("Welcome", "Return")

            licence = wait_for_window("License Agreement")
            self.assertIsNotNone(licence, "no licence page")
            self.assertEqual(labels(licence)[FORWARD], "I &Agree")
            run.shoot("license")
            run.key("License Agreement", "Return")
            time.sleep(1)
            self.assertIsNotNone(probe("--title", "License Agreement"), "Enter must not accept the licence")
            run.key("License Agreement", "alt+a")

            folder = wait_for_window("Installation Folder")
            self.assertIsNotNone(folder, "no folder page")
            self.assertEqual(labels(folder)[FORWARD], "&Next >", "the start-menu page follows")
            run.type("Installation Folder", target)
            run.shoot("directory")
            run.key("Installation Folder", "Return")

            start = wait_for_window("Start Menu Folder")
            self.assertIsNotNone(start, "no start-menu page")
            self.assertEqual(labels(start)[FORWARD], "&Install")
            run.shoot("startmenu")
            run.key("Start Menu Folder", "Return")

            progress = wait_for_window("Installing %s" % name, timeout=30)
            self.assertIsNotNone(progress, "no progress dialog")
            self.assertIn("Please wait while %s is installed." % name, labels(progress).values())
            self.assertEqual(progress["owner"], window["handle"])
            run.shoot("progress")

            summary = wait_for_window("Installation Complete", timeout=60)
            self.assertIsNotNone(summary, "no summary")
            shown = {n: s for n, s in probe_states("Installation Complete").items() if n in (1023, 1025, 1027, 1029)}
            self.assertEqual(shown, {1023: (True, True), 1025: (True, False), 1027: (True, False),
                                     1029: (True, False)}, "only the file offer applies")
            self.assertEqual(labels(summary)[1023], "Open the product information")
            run.shoot("summary")
            # Untick the offer (no editor is left running), then OK by keyboard.
            probe("--title", "Installation Complete", "--press", "1023")
            run.key("Installation Complete", "Return")
            self.assertEqual(run.process.wait(timeout=60), 1)
        finally:
            run.stop()
        self.assertTrue(pf.exists(target + "\\hello.cmd"))
        self.assertTrue(pf.exists(target + "\\docs\\notes.txt"))

        # The uninstaller: its question, then its progress dialog with Cancel disabled.
        command = pf.registry_value(UNINSTALL_KEY + name, "UninstallString")
        caption = "Removing %s" % name
        run = PersonRun([LAUNCH], {"HALVORN_LAUNCH_COMMAND_LINE": command})
        try:
            question = wait_for_window(caption)
            self.assertIsNotNone(question, "no confirmation question")
            probe("--title", caption, "--press", "6")
            deadline, seen = time.time() + 30, None
            while time.time() < deadline and not seen:
                facts = probe("--title", caption)
                if facts and 1007 in labels(facts):
                    seen = facts
                time.sleep(0.2)
            self.assertIsNotNone(seen, "no progress dialog while removing")
            self.assertFalse(probe_states(caption)[BACK][0], "Cancel is disabled")
            run.shoot("uninstall-progress")
            done = wait_for_window(RESULT_CAPTION.replace("<product>", name), timeout=60)
            self.assertIsNotNone(done, "no completion message")
            probe("--title", done["title"], "--press", "1")
            self.assertEqual(run.process.wait(timeout=60), 0)
        finally:
            run.stop()
        self.assertFalse(pf.exists(target + "\\hello.cmd"))

    def test_password_page_stays_disabled_for_the_wrong_letter_case(self):
        target = pf.scratch_dir("password")
        self.addCleanup(pf.remove_tree, target)
        toml = ('options = ["NoGreeting"]\n[product]\nname = "Locked"\npassword = "Secret"\n'
                '[[languages]]\nname = "English"\n[[files]]\nsource = "files/a.txt"\n')
        setup = pf.build_installer(self.work, toml, {"files/a.txt": b"a"})
        run = PersonRun([setup, "/a", '/d:%s' % target])
        try:
            page = wait_for_window("Password")
            self.assertIsNotNone(page, "no password page")
            self.assertEqual(labels(page)[FORWARD], "&OK")
            self.assertEqual(probe_states("Password")[FORWARD], (False, True), "OK starts disabled")
            run.type("Password", "secret")
            time.sleep(0.5)
            self.assertEqual(probe_states("Password")[FORWARD], (False, True), "wrong case: still disabled")
            run.key("Password", "Return")
            time.sleep(1)
            self.assertIsNotNone(probe("--title", "Password"), "Enter does not pass a wrong password")
            run.shoot("password")
            run.key("Password", *["BackSpace"] * 6)
            run.type("Password", "Secret")
            time.sleep(0.5)
            self.assertEqual(probe_states("Password")[FORWARD], (True, True), "the exact password")
            run.key("Password", "Return")
            self.assertEqual(run.process.wait(timeout=60), 1)
        finally:
            run.stop()
        self.assertEqual(pf.read_file(target + "\\a.txt"), b"a")

    def test_language_page_relabels_itself(self):
        toml = ('options = []\n[product]\nname = "Polyglot"\n[[languages]]\nname = "English"\n'
                '[[languages]]\nname = "English"\ndisplay_name = "Deutsch"\n[languages.strings]\n48 = "&Weiter >"\n49 = "Abbrechen"\n'
                '82 = "Bitte Sprache waehlen:"\n[[files]]\nsource = "files/a.txt"\n')
        setup = pf.build_installer(self.work, toml, {"files/a.txt": b"a"})
        run = PersonRun([setup])
        caption = "Choose Your Language"
        try:
            page = wait_for_window(caption)
            self.assertIsNotNone(page, "no language page")
            self.assertEqual(labels(page)[FORWARD], "&Next >", "English is preselected")
            self.assertEqual(labels(page)[1009], "Please choose the language of the installation:")
            run.shoot("language-english")
            run.key(caption, "Down")
            time.sleep(0.5)
            page = probe("--title", caption)
            self.assertEqual(labels(page)[FORWARD], "&Weiter >")
            self.assertEqual(labels(page)[BACK], "Abbrechen")
            run.shoot("language-deutsch")
            run.key(caption, "Escape")
            self.assertEqual(run.process.wait(timeout=60), 1)
        finally:
            run.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
