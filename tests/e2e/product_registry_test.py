"""A product's own keys, file associations and firewall exceptions, installed by a real setup.exe
under Wine and taken back by its uninstaller.

The product associates two extensions with a type of its own: one new, one taken over from another
program's type. Its program (tools/record_command_line.exe, installed as viewer.exe) writes the
command line it was started with beside itself, so opening a document through the shell shows that
the association works. Its own key lies two levels below "Software\\". After the uninstallation the
taken extension points to the other program's type again, exactly as before; the new extension, the
product's type and its keys are gone; keys that are not the product's stay.

Besides the variables of project_fixture.py: HALVORN_RECORD_COMMAND_LINE names
tools/record_command_line.exe.
"""
import os
import subprocess
import time
import unittest
import uuid

import project_fixture as pf
from harness import WINE_RUN, run_stub
from uninstall_test import UNINSTALL_KEY, run_uninstaller

RECORDER = os.environ.get("HALVORN_RECORD_COMMAND_LINE", "")


def reg(*args):
    return subprocess.run(WINE_RUN + ["reg"] + list(args) + ["/f"], capture_output=True, timeout=60)


def port_of(tag):
    return 47000 + int(tag[:3], 16) % 1000


def project(name, tag, vendor):
    return (
        'options = ["UninstallSupport", "AlwaysWriteLog"]\n\n'
        '[product]\nname = "%(name)s"\nversion = "1.0"\nuninstall_subdir = "Uninstall"\n'
        "registry_key = '%(vendor)s\\Viewer\\Settings'\n"
        "firewall_rules = \"%(port)d;Halvorn E2E port;3;0\\r\\n%%InstallDir%%\\\\viewer.exe;Halvorn E2E viewer;0;0\\r\\n"
        "%(kept)d;Halvorn E2E kept port;1;1\\r\\n\"\n\n"
        '[[files]]\nsource = "files/viewer.exe"\n\n'
        '[[associations]]\nextension = "hvn%(tag)s"\nfile_type = "HalvornE2E.Doc%(tag)s"\n'
        'type_description = "Halvorn E2E document"\nverb = "open"\nverb_label = "&Open"\ndefault_verb = true\n'
        "command = '\"%%InstallDir%%\\viewer.exe\" \"%%1\"'\n\n"
        '[[associations]]\nextension = ".hvt%(tag)s"\nfile_type = "HalvornE2E.Doc%(tag)s"\nverb = "open"\n'
        '# the menu text is written by every record of the verb, so both give it\nverb_label = "&Open"\n'
        "command = '\"%%InstallDir%%\\viewer.exe\" \"%%1\"'\n"
    ) % {"name": name, "tag": tag, "vendor": vendor, "port": port_of(tag), "kept": port_of(tag) + 1}


class ProductRegistry(pf.ProjectTestCase):
    def setUp(self):
        super().setUp()
        if not RECORDER:
            self.skipTest("HALVORN_RECORD_COMMAND_LINE must be set")

    def test_keys_associations_and_firewall_both_ways(self):
        tag = uuid.uuid4().hex[:8]
        name = "Halvorn Registry %s" % tag
        vendor = "HalvornE2E%s" % tag
        new_ext, taken_ext = "HKCR\\.hvn" + tag, "HKCR\\.hvt" + tag
        own_type, other_type = "HKCR\\HalvornE2E.Doc" + tag, "HKCR\\HalvornE2E.Other" + tag
        for key in (new_ext, taken_ext, own_type, other_type, "HKCU\\Software\\" + vendor,
                    "HKLM\\Software\\" + vendor, UNINSTALL_KEY + "\\" + name):
            self.addCleanup(pf.delete_registry_key, key)
        # Another program's type behind the extension the product takes over, and a key of the
        # vendor's that is not the product's.
        reg("add", taken_ext, "/ve", "/d", "HalvornE2E.Other" + tag)
        reg("add", other_type, "/ve", "/d", "Other document")
        reg("add", other_type + "\\shell\\open\\command", "/ve", "/d", 'other.exe "%1"')
        reg("add", "HKCU\\Software\\%s\\Unrelated" % vendor, "/v", "Keep", "/d", "yes")
        before = {k: (pf.registry_values(k), pf.registry_subkeys(k)) for k in (taken_ext, other_type)}

        target = pf.scratch_dir("registry")
        self.addCleanup(pf.remove_tree, target)
        with open(RECORDER, "rb") as f:
            viewer = f.read()
        setup = pf.build_installer(self.work, project(name, tag, vendor), {"files/viewer.exe": viewer})
        run = run_stub('/a /d:"%s"' % target, stub=setup)
        self.assertEqual(run.exit_code, 1, run.records)
        command = '"%s\\viewer.exe" "%%1"' % target
        backup = "%s Backup" % name

        # The product's keys, two levels deep, below both roots.
        for root in ("HKCU", "HKLM"):
            self.assertIsNotNone(pf.registry_values("%s\\Software\\%s\\Viewer\\Settings" % (root, vendor)), root)
        # The new extension and the taken one point to the product's type; the earlier type is kept
        # in the backup value.
        self.assertEqual(pf.registry_value(new_ext, ""), "HalvornE2E.Doc" + tag)
        self.assertEqual(pf.registry_values(taken_ext), {"": "HalvornE2E.Doc" + tag, backup: "HalvornE2E.Other" + tag})
        self.assertEqual(pf.registry_value(own_type, ""), "Halvorn E2E document")
        self.assertEqual(pf.registry_value(own_type + "\\shell", ""), "open")
        self.assertEqual(pf.registry_value(own_type + "\\shell\\open", ""), "&Open")
        self.assertEqual(pf.registry_value(own_type + "\\shell\\open\\command", ""), command)
        data = pf.read_file(target + "\\Uninstall\\Uninstall.DAT").decode("latin-1")
        self.assertIn("[Associations]\r\n.hvn%s~!~HalvornE2E.Doc%s~!~open\r\n.hvt%s~!~HalvornE2E.Doc%s~!~open\r\n"
                      % (tag, tag, tag, tag), data)

        # A document of the new type opened through the shell starts the product's program.
        document = target + "\\letter.hvn" + tag
        with open(pf.linux_path(document), "wb") as f:
            f.write(b"a document")
        subprocess.run(WINE_RUN + ["start", "/wait", document], capture_output=True, timeout=120)
        recorded = target + "\\command_line.txt"
        deadline = time.time() + 30
        while pf.read_file(recorded) is None and time.time() < deadline:
            time.sleep(0.2)
        opened = (pf.read_file(recorded) or b"").decode("latin-1")
        self.assertIn("viewer.exe", opened.lower())
        self.assertIn(document.lower(), opened.lower())
        os.remove(pf.linux_path(recorded))
        os.remove(pf.linux_path(document))

        self.check_firewall_after_install(target, data, port_of(tag))

        run = run_uninstaller(pf.registry_value(UNINSTALL_KEY + "\\" + name, "QuietUninstallString"))
        self.assertEqual(run.exit_code, 0, run.records)
        # The taken extension and the other type exactly as before; the product's keys gone.
        for key, state in before.items():
            self.assertEqual((pf.registry_values(key), pf.registry_subkeys(key)), state, key)
        for key in (new_ext, own_type, "HKLM\\Software\\" + vendor, "HKCU\\Software\\%s\\Viewer" % vendor):
            self.assertIsNone(pf.registry_values(key), key)
        self.assertEqual(pf.registry_values("HKCU\\Software\\%s\\Unrelated" % vendor), {"Keep": "yes"})

    def check_firewall_after_install(self, target, data, port):
        # Wine's firewall objects keep nothing beyond the process that made an exception (a port
        # reads as open in any process, programs never as authorized), so the exceptions cannot be
        # checked from here: what the run recorded for its uninstaller shows what it made. The kept
        # port is not recorded; nothing failed, so the log has no firewall line.
        self.assertIn("[Firewall]\r\n%d;Halvorn E2E port;3;0\r\n%%InstallDir%%\\viewer.exe;Halvorn E2E viewer;0;0\r\n"
                      % port, data)
        self.assertNotIn("kept port", data)
        log = pf.read_file(target + "\\Uninstall\\Install.LOG").decode("latin-1")
        self.assertNotIn("firewall", log.lower())

    def test_a_firewall_line_without_four_fields_stops_the_installation(self):
        name = "Halvorn Firewall %s" % uuid.uuid4().hex[:8]
        self.addCleanup(pf.delete_registry_key, UNINSTALL_KEY + "\\" + name)
        target = pf.scratch_dir("firewall")
        self.addCleanup(pf.remove_tree, target)
        setup = pf.build_installer(self.work, 'options = ["UninstallSupport"]\n[product]\nname = "%s"\n'
                                   'firewall_rules = "47001;Port;1;0\\r\\n47002;Port;1\\r\\n"\n'
                                   '[[files]]\nsource = "a.txt"\n' % name, {"a.txt": b"a"})
        run = run_stub('/a /d:"%s"' % target, stub=setup)
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(len(run.boxes()), 1, run.records)
        self.assertTrue(run.boxes()[0]["text"].endswith("Error code: 90"), run.records)
        # The run ended in phase 22: no registration followed.
        self.assertIsNone(pf.registry_values(UNINSTALL_KEY + "\\" + name))


if __name__ == "__main__":
    unittest.main()
