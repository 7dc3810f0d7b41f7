"""The wizard's pages through the automation seam: every page in two languages with the labels of the
chosen one, Cancel on each page leaving nothing installed, the progress record, and the summary's
ticked offers carried out at the end (observed through marker files that small helpers write).

Besides the variables of project_fixture.py: HALVORN_EXIT_WITH names tools/exit_with.exe.
"""
import os
import time
import unittest

import project_fixture as pf
from harness import run_stub

EXIT_WITH = os.environ.get("HALVORN_EXIT_WITH", "")
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"

GERMAN = {
    0: "Deutscher Titel", 11: "Zielordner fuer <product>:", 24: "Zielordner", 43: "Fertig",
    42: "<product> ist installiert.", 44: "Lizenz", 45: "Ich &stimme zu", 46: "&Ablehnen",
    47: "Bitte lesen Sie die Lizenz.", 48: "&Weiter >", 49: "Abbrechen", 50: "Liesmich",
    51: "Bitte lesen:", 52: "&Durchsuchen...", 54: "Installiere <product>", 65: "Willkommen",
    75: "Kennwort", 76: "Bitte Kennwort eingeben:", 82: "Bitte Sprache waehlen:", 84: "<product> starten",
    83: "Info oeffnen", 88: "Startmenue-Ordner:", 89: "Startmenue", 90: "&Installieren", 1: "Hallo!",
    39: "Bitte warten.",
}


def project(name, options, finish="", password="secret"):
    german = "\n".join('%d = "%s"' % (k, v) for k, v in sorted(GERMAN.items()))
    return """
options = [%s]
[product]
name = "%s"
version = "1.0"
uninstall_subdir = "Uninstall"
start_menu = "Wizard Test"
password = "%s"
[wizard]
license_texts = ["The licence of <product>."]
readme_texts = ["Read this first."]
[finish]
%s
[[files]]
source = "files/app.txt"
[[files]]
source = "files/opened.bat"
[[languages]]
name = "English"
[[languages]]
name = "English"
display_name = "Deutsch"
[languages.strings]
%s
""" % (", ".join('"%s"' % o for o in options), name, password, finish, german)


def dialogs(run, name=None):
    return [r for r in run.records if r["kind"] == "dialog" and (name is None or r["name"] == name)]


PAGES = ["language", "greeting", "password", "license", "readme", "directory", "startmenu"]
OPTIONS = ["AskInstallDir", "AskStartMenuFolder", "ShowProgressDialog", "UninstallSupport"]
FILES = {"files/app.txt": b"w", "files/opened.bat": "@echo opened> \"%~dp0opened.txt\"\r\n"}


class WizardPages(pf.ProjectTestCase):
    def product(self, tag):
        name = "Halvorn Wizard %s %s" % (tag, pf.uuid.uuid4().hex[:6])
        target = pf.scratch_dir(tag)
        self.addCleanup(pf.remove_tree, target)
        self.addCleanup(pf.delete_registry_key, UNINSTALL_KEY + name)
        return name, target

    def test_every_page_in_the_chosen_language_then_the_summary_acted_on(self):
        if not EXIT_WITH:
            self.skipTest("HALVORN_EXIT_WITH is needed")
        name, target = self.product("pages")
        ran = target + "\\ran.txt"
        finish = ('run_program = "\\"%s\\" 0 0 \\"%s\\""\nopen_file = "%%InstallDir%%\\\\opened.bat"\n'
                  'open_item = "%%InstallDir%%\\\\app.txt"' % (pf.wine_path(EXIT_WITH).replace("\\", "\\\\"),
                                                             ran.replace("\\", "\\\\")))
        setup = pf.build_installer(self.work, project(name, OPTIONS, finish), FILES)
        for language, labels in (("English", {"1001": "&Next >", "1003": "Cancel", "caption": "Welcome"}),
                                 ("Deutsch", {"1001": "&Weiter >", "1003": "Abbrechen", "caption": "Willkommen"})):
            with self.subTest(language=language):
                pf.remove_tree(target)
                # Ticks: the program and the file; the item (a text file) stays unticked.
                run = run_stub('/d:"%s"' % target, stub=setup,
                               answers=[language, "ok", "secret", "ok", "ok", target, "ok", "run,file"])
                self.assertEqual(run.exit_code, 1)
                self.assertEqual([d["name"] for d in dialogs(run)], PAGES + ["summary"])
                [chosen] = dialogs(run, "language")
                self.assertEqual(chosen["value"], language)
                greeting = dialogs(run, "greeting")[0]
                for field, text in labels.items():
                    self.assertEqual(greeting[field], text, field)
                licence = dialogs(run, "license")[0]
                self.assertEqual(licence["text"], "The licence of %s." % name)
                self.assertEqual(licence["1001"], "I &Agree" if language == "English" else "Ich &stimme zu")
                directory = dialogs(run, "directory")[0]
                self.assertEqual(directory["value"], target)
                self.assertEqual(directory["1001"], "&Next >" if language == "English" else "&Weiter >",
                                 "a start-menu page follows")
                self.assertEqual(dialogs(run, "startmenu")[0]["1001"],
                                 "&Install" if language == "English" else "&Installieren")
                self.assertEqual(dialogs(run, "password")[0]["value"], "(hidden)")
                [progress] = [r for r in run.records if r["kind"] == "progress"]
                self.assertEqual(progress["caption"], ("Installing %s" if language == "English"
                                                       else "Installiere %s") % name)
                self.assertEqual(progress["cancel"], "enabled")
                summary = dialogs(run, "summary")[0]
                self.assertEqual(summary["value"], "run,file")
                self.assertEqual(summary["1025"], ("Start %s now" if language == "English"
                                                   else "%s starten") % name)
                self.assertNotIn("1027", summary, "no log offer without AlwaysWriteLog")
                self.assertEqual(pf.read_file(target + "\\app.txt"), b"w")
                self.assertTrue(self.eventually(lambda: pf.exists(ran)), "the ticked program ran")
                self.assertTrue(self.eventually(lambda: pf.exists(target + "\\opened.txt")),
                                "the ticked file was opened")

    def eventually(self, check, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if check():
                return True
            time.sleep(0.3)
        return check()

    def test_cancel_on_each_page_and_a_wrong_password_install_nothing(self):
        name, target = self.product("cancel")
        setup = pf.build_installer(self.work, project(name, OPTIONS), FILES)
        forward = ["English", "ok", "secret", "ok", "ok", target, "ok"]
        for index, page in enumerate(PAGES):
            with self.subTest(page=page):
                run = run_stub('/d:"%s"' % target, stub=setup, answers=forward[:index] + ["cancel"])
                self.assertEqual(run.exit_code, 1)
                self.assertEqual(dialogs(run)[-1]["name"], page)
                self.assertEqual(dialogs(run)[-1]["answer"], "cancel")
                self.assertFalse(pf.exists(target + "\\app.txt"))
        # The password differs only in letter case: the page cannot go forward.
        run = run_stub('/d:"%s"' % target, stub=setup, answers=["English", "ok", "Secret"])
        self.assertEqual(dialogs(run, "password")[0]["answer"], "cancel")
        self.assertFalse(pf.exists(target + "\\app.txt"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
