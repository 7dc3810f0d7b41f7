"""Shortcuts and the files an installation writes itself, installed with `setup.exe /a` and removed
by the product's uninstaller under Wine.

Every link is read back through the shell's link object (tools/read_link.exe: target, arguments,
working folder, icon) in the folder its shortcut mode chooses: the current user's desktop, programs
and startup folders, or the all-users ones. One link is opened through the shell and its program
runs. After the uninstallation every link that was not permanent and the folders it emptied are
gone; the permanent one stays.

Besides the variables of project_fixture.py: HALVORN_READ_LINK names tools/read_link.exe and
HALVORN_EXIT_WITH tools/exit_with.exe (the product's program: it writes its current folder to the
file its third argument names).
"""
import os
import struct
import subprocess
import time
import uuid

import project_fixture as pf
from harness import WINE_RUN, run_stub
from uninstall_test import UNINSTALL_KEY, run_uninstaller

READ_LINK = os.environ.get("HALVORN_READ_LINK", "")
EXIT_WITH = os.environ.get("HALVORN_EXIT_WITH", "")


def read_links(paths):
    """{path: fields} of link files as the shell reads them; a link it cannot read is left out."""
    p = subprocess.run(WINE_RUN + [READ_LINK] + list(paths), capture_output=True, timeout=120)
    links, current = {}, None
    for line in p.stdout.decode("latin-1").replace("\r\n", "\n").split("\n"):
        if line.startswith("[") and line.endswith("]"):
            current = links.setdefault(line[1:-1], {})
        elif current is not None and "=" in line:
            name, value = line.split("=", 1)
            current[name] = value
    return {path: fields for path, fields in links.items() if fields}


def shell_folders():
    """The prefix's special folders by their "Shell Folders" names (current user's, then all users')."""
    folders = {}
    for key in ("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"):
        folders.update(pf.registry_values(key) or {})
    return folders


def background_bmp():
    """A 2 x 2 true-colour .BMP file as an image program writes it."""
    pixels = bytes([0, 0, 255, 0, 255, 0, 0, 0] * 2)
    info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels


def folder_icon():
    """An .ico file: its header, one 1 x 1 entry and the image."""
    image = struct.pack("<IiiHHIIiiII", 40, 1, 2, 1, 32, 0, 8, 0, 0, 0, 0) + bytes(8)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 1, 1, 0, 0, 1, 32, len(image), 22) + image


class Shortcuts(pf.ProjectTestCase):
    def setUp(self):
        super().setUp()
        if not (READ_LINK and EXIT_WITH):
            self.skipTest("HALVORN_READ_LINK and HALVORN_EXIT_WITH must be set")
        with open(EXIT_WITH, "rb") as f:
            self.program = f.read()
        self.tag = uuid.uuid4().hex[:6]

    def install(self, name, toml, files):
        """Installs into a fresh folder; returns (installation folder, product key)."""
        target = pf.scratch_dir("shortcuts")
        self.addCleanup(pf.remove_tree, target)
        key = UNINSTALL_KEY + "\\" + name
        self.addCleanup(pf.delete_registry_key, key)
        setup = pf.build_installer(os.path.join(self.work, name), toml, files)
        run = run_stub('/a /d:"%s"' % target, stub=setup)
        self.assertEqual(run.exit_code, 1, run.records)
        self.assertEqual(run.boxes(), [])
        return target, key

    def uninstall(self, key, target):
        uninstaller = pf.registry_value(key, "UninstallString")
        uninstaller = uninstaller[1:uninstaller.index('"', 1)]
        run = run_uninstaller(pf.registry_value(key, "QuietUninstallString"))
        self.assertEqual(run.exit_code, 0, run.records)
        deadline = time.time() + 30
        while pf.exists(target) and time.time() < deadline:
            time.sleep(0.2)
        self.assertFalse(pf.exists(uninstaller))

    def assertLinks(self, expected):
        """Each link of `expected` ({path: {field: value}}) exists and holds those fields (letter case
        aside); every one is removed at the end whatever the test leaves."""
        for path in expected:
            self.addCleanup(pf.remove_tree, path)
        found = read_links(expected)
        for path, fields in expected.items():
            self.assertIn(path, found, "no link %s" % path)
            for field, value in fields.items():
                self.assertEqual(found[path][field].lower(), value.lower(), "%s of %s" % (field, path))

    def test_every_kind_of_shortcut_of_the_current_user_and_the_generated_files(self):
        name = "Halvorn Shortcuts %s" % self.tag
        menu = "Halvorn E2E %s\\Shortcuts" % self.tag
        extra = pf.scratch_dir("extra-links")
        self.addCleanup(pf.remove_tree, extra)
        marker = pf.scratch_dir("ran") + ".txt"
        self.addCleanup(pf.remove_tree, marker)
        toml = """options = ["UninstallSupport", "UninstallerShortcut", "UninstallerDesktopShortcut",
  "UninstallerShortcutInDataFolder", "LogShortcut", "DetailedLog", "AlwaysWriteLog",
  "KeepBackgroundBitmap", "WriteReadmeFiles", "WriteLicenseFiles"]
[product]
name = "%(name)s"
version = "1.0"
uninstall_subdir = "Uninstall"
start_menu = '%(menu)s'
[wizard]
readme_texts = ["First readme", "Second readme"]
license_texts = ["The licence"]
[background]
bitmap = "files/back.bmp"
[[files]]
source = "files/app.exe"
start_menu_shortcut = true
desktop_shortcut = true
shortcut_name = "App %(tag)s"
arguments = '0 0 "%(marker)s"'
working_dir = "%%InstallDir%%\\\\docs"
icon = "app.ico"
[[files]]
source = "files/notes.txt"
name = "docs\\\\notes.txt"
[[files]]
source = "files/tray.exe"
kind = "StartupProgram"
shortcut_name = "Tray %(tag)s"
[[shortcuts]]
arguments = '~"%%InstallDir%%\\app.exe" 7  '
working_dir = 'C:\\no such folder'
extra_folder = '%(extra)s\\Sub'
[[shortcuts]]
target = "%%InstallDir%%\\\\docs\\\\notes.txt"
name = "Tools\\\\Notes"
start_menu = true
[[shortcuts]]
target = "%%InstallDir%%\\\\app.exe"
name = "Kept %(tag)s"
desktop = true
permanent = true
[root_shortcut]
target = "%%InstallDir%%\\\\app.exe"
name = "<product> root"
""" % dict(name=name, menu=menu, tag=self.tag, marker=marker, extra=extra)
        target, key = self.install(name, toml, {"files/app.exe": self.program, "files/tray.exe": self.program,
                                                "files/notes.txt": b"notes", "files/back.bmp": background_bmp()})
        folders = shell_folders()
        desktop, programs, startup = folders["Desktop"], folders["Programs"], folders["StartUp"]
        app, data = target + "\\app.exe", target + "\\Uninstall"
        uninstaller, uninstall_name = data + "\\Uninstall.exe", "Uninstall %s" % name
        self.addCleanup(pf.remove_tree, programs + "\\Halvorn E2E %s" % self.tag)
        app_links = [desktop + "\\App %s.LNK" % self.tag, programs + "\\%s\\App %s.LNK" % (menu, self.tag)]
        kept = desktop + "\\Kept %s.LNK" % self.tag
        # The file's shortcuts: arguments, working folder and an icon relative to the uninstall folder.
        expected = {link: dict(target=app, arguments='0 0 "%s"' % marker, working_dir=target + "\\docs",
                               icon=data + "\\app.ico", icon_index="0") for link in app_links}
        expected.update({
            startup + "\\Tray %s.LNK" % self.tag: dict(target=target + "\\tray.exe", working_dir=target,
                                                       icon=target + "\\tray.exe"),
            # The target taken from the arguments, the default name (the target's file name) and a
            # missing working folder replaced by the installation folder.
            extra + "\\Sub\\app.exe.LNK": dict(target=app, arguments="7", working_dir=target, icon=app),
            programs + "\\%s\\Tools\\Notes.LNK" % menu: dict(target=target + "\\docs\\notes.txt"),
            kept: dict(target=app),
            # The uninstaller's desktop shortcut is a record of the list and gets its working folder.
            desktop + "\\%s.LNK" % uninstall_name: dict(target=uninstaller, arguments='/u:"%s"' % name,
                                                        working_dir=target),
            programs + "\\%s\\%s.LNK" % (menu, uninstall_name): dict(target=uninstaller,
                                                                    arguments='/u:"%s"' % name, working_dir=""),
            data + "\\%s.LNK" % uninstall_name: dict(target=uninstaller, arguments='/u:"%s"' % name,
                                                     working_dir=""),
            programs + "\\%s\\Installation Log.LNK" % menu: dict(target=data + "\\Install.LOG"),
        })
        self.assertLinks(expected)
        # Nothing went into the all-users folders.
        self.assertFalse(pf.exists(folders["Common Programs"] + "\\" + menu))
        # A product on a fixed disk gets no root shortcut (Wine reports no drive on the USB bus: the
        # rule for one is tested natively).
        self.assertFalse(pf.exists("C:\\%s root.lnk" % name))

        log = pf.read_file(data + "\\Install.LOG").decode("latin-1")
        for line in ("Desktop Shortcut(App %s) >>> %s\r\n" % (self.tag, app_links[0]),
                     "Start Menu Shortcut(Tools\\Notes) >>> %s\\%s\\Tools\\Notes.LNK\r\n" % (programs, menu),
                     "Startup Shortcut(Tray %s) >>> " % self.tag,
                     "Shortcut(app.exe) >>> %s\\Sub\\app.exe.LNK\r\n" % extra,
                     "Uninstaller Shortcut >>> %s\\%s.LNK\r\n" % (data, uninstall_name)):
            self.assertIn(line, log)

        # Generated files: two readme texts, one licence, the background bitmap as the publisher gave it.
        self.assertEqual(pf.read_file(target + "\\readme1.txt"), b"First readme")
        self.assertEqual(pf.read_file(target + "\\readme2.txt"), b"Second readme")
        self.assertEqual(pf.read_file(target + "\\eula.txt"), b"The licence")
        self.assertEqual(pf.read_file(data + "\\Installer Background.BMP"), background_bmp())

        # A link opened through the shell starts its program with its arguments in its working folder.
        subprocess.run(WINE_RUN + ["start", app_links[0]], capture_output=True, timeout=60)
        deadline = time.time() + 30
        while pf.read_file(marker) is None and time.time() < deadline:
            time.sleep(0.2)
        self.assertEqual((pf.read_file(marker) or b"").decode("latin-1").lower(), (target + "\\docs").lower())

        self.uninstall(key, target)
        gone = app_links + [startup + "\\Tray %s.LNK" % self.tag, extra + "\\Sub",
                            desktop + "\\%s.LNK" % uninstall_name, programs + "\\Halvorn E2E %s" % self.tag]
        for path in gone:
            self.assertFalse(pf.exists(path), path)
        self.assertTrue(pf.exists(kept), "the permanent link went")
        self.assertFalse(pf.exists(target))

    def test_the_all_users_desktop_folder_with_its_icon(self):
        name = "Halvorn Shortcut Folder %s" % self.tag
        folder_name = "Halvorn Folder %s" % self.tag
        menu = "Halvorn E2E %s" % self.tag
        shortcuts = "".join('[[shortcuts]]\ntarget = "%%InstallDir%%\\\\%s"\nname = "%s"\ndesktop = true\n%s' %
                            (f, n, more) for f, n, more in (("a.txt", "A", "start_menu = true\n"),
                                                            ("b.txt", "Sub\\\\B", ""),
                                                            ("c.txt", "C", "startup = true\n")))
        toml = """options = ["UninstallSupport", "DetailedLog", "AlwaysWriteLog"]
[product]
name = "%s"
uninstall_subdir = "Uninstall"
start_menu = "%s"
[wizard]
shortcut_mode = 1
desktop_folder = "%s"
desktop_folder_icon = "files/folder.ico"
[[files]]
source = "files/a.txt"
[[files]]
source = "files/b.txt"
[[files]]
source = "files/c.txt"
%s""" % (name, menu, folder_name, shortcuts)
        files = {"files/a.txt": b"a", "files/b.txt": b"b", "files/c.txt": b"c", "files/folder.ico": folder_icon()}
        target, key = self.install(name, toml, files)
        folders = shell_folders()
        folder = folders["Common Desktop"] + "\\" + folder_name
        menu_folder = folders["Common Programs"] + "\\" + menu
        self.addCleanup(pf.remove_tree, folder)
        self.addCleanup(pf.remove_tree, menu_folder)
        icon = target + "\\Uninstall\\Desktop Icon.ico"

        expected = {folder + "\\%s.LNK" % link: dict(target=target + "\\" + file)
                    for link, file in (("A", "a.txt"), ("Sub\\B", "b.txt"), ("C", "c.txt"))}
        expected[menu_folder + "\\A.LNK"] = dict(target=target + "\\a.txt")
        expected[folders["Common StartUp"] + "\\C.LNK"] = dict(target=target + "\\c.txt")
        self.assertLinks(expected)
        self.assertFalse(pf.exists(folders["Desktop"] + "\\" + folder_name))
        self.assertEqual(pf.read_file(icon), folder_icon())
        ini = pf.read_file(folder + "\\Desktop.ini").decode("latin-1")
        self.assertIn("[.ShellClassInfo]", ini)
        self.assertIn("IconFile=%s" % icon, ini)
        self.assertIn("IconIndex=0", ini)
        # The shell reads Desktop.ini only in a system folder. (Wine keeps the system attribute but
        # not the hidden one of Desktop.ini, so only the first is checked.)
        for path in (folder, folder + "\\Desktop.ini"):
            shown = subprocess.run(WINE_RUN + ["attrib", path], capture_output=True, timeout=60).stdout
            self.assertIn("S", shown.decode("latin-1").split("C:")[0], path)
        log = pf.read_file(target + "\\Uninstall\\Install.LOG").decode("latin-1")
        self.assertEqual(log.count("Desktop Folder Shortcut("), 3, log)

        self.uninstall(key, target)
        for path in (folder, menu_folder, folders["Common StartUp"] + "\\C.LNK"):
            self.assertFalse(pf.exists(path), path)
