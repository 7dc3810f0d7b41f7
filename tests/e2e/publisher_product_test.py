"""A product shaped like a real one, packaged as a publisher would: a program, five DLLs, a readme, a
licence and a documentation tree of 605 files (613 files in all), taken by folder and pattern entries
of a short project file. Installed under Wine byte for byte; the installer, its signed copy and the installed
uninstaller carry the project's version resource as the system's version API reads it, and its icon.

HALVORN_VERSION_PROBE names tools/version_probe.exe.
"""
import os
import random
import shutil
import struct
import subprocess

import project_fixture as pf
from harness import WINE_RUN, run_stub, windows_path

VERSION_PROBE = os.environ.get("HALVORN_VERSION_PROBE", "")
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Northwind Viewer 613"

PROJECT = r'''options = ["UninstallSupport"]

[product]
name = "Northwind Viewer 613"
version = "4.2.1"
publisher = "Northwind Traders"
description = "Views Northwind files"
copyright = "(c) 2026 Northwind Traders"
icon = "branding/viewer.ico"
uninstall_subdir = "Uninstall"

[wizard]
license_files = ["dist/LICENSE.txt"]

# The program, its libraries, the readme and the licence.
[[files]]
source = "dist/viewer.exe"

[[files]]
source = "dist/*.dll"

[[files]]
source = "dist/*.txt"

# The manual: every page below docs/, without the editor's leftovers.
[[files]]
source = "docs/"
destination = "docs"
exclude = ["**/*.tmp", ".git/**"]
'''


# An icon file of one 16x16 32-bit image (its header, pixels and mask).
def icon_file():
    image = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, 0, 0, 0, 0, 0) + b"\x40\x80\xC0\xFF" * 256 + bytes(64)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22) + image


def product_files():
    rnd = random.Random(613)
    files = {"dist/viewer.exe": b"MZ" + rnd.randbytes(3000), "dist/README.txt": "Read me first.\r\n",
             "dist/LICENSE.txt": "Licensed to you, the user.\r\n", "branding/viewer.ico": icon_file()}
    for name in ("core", "render", "codec", "net", "ui"):
        files["dist/%s.dll" % name] = b"MZ" + rnd.randbytes(rnd.randrange(100, 5000))
    for chapter in range(20):
        for page in range(30):
            files["docs/chapter%02d/page%02d.html" % (chapter, page)] = rnd.randbytes(rnd.randrange(0, 2000))
    files["docs/index.html"] = "<html>index</html>"
    files["docs/style.css"] = "body { margin: 0 }"
    files["docs/img/logo.png"] = rnd.randbytes(700)
    files["docs/img/banner.png"] = rnd.randbytes(900)
    files["docs/search.js"] = "function search() {}"
    # Left out by the excludes.
    files["docs/chapter03/draft.tmp"] = "draft"
    files["docs/.git/HEAD"] = "ref: refs/heads/main"
    return files


class PublisherProduct(pf.ProjectTestCase):
    def probe(self, windows_file):
        p = subprocess.run(WINE_RUN + [VERSION_PROBE, windows_file, "ProductName", "CompanyName", "FileDescription",
                                       "LegalCopyright", "ProductVersion", "Comments"],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(p.returncode, 0, windows_file + ": " + p.stdout + p.stderr)
        return dict(line.split("=", 1) for line in p.stdout.strip().splitlines())

    def test_613_files_from_a_short_project_install_byte_for_byte_with_the_installers_identity(self):
        if not VERSION_PROBE:
            self.skipTest("HALVORN_VERSION_PROBE names tools/version_probe.exe")
        self.assertLess(len(PROJECT.splitlines()), 60)
        files = product_files()
        setup = pf.build_installer(self.work, PROJECT, files)
        expected = {name[len("dist/"):]: data for name, data in files.items() if name.startswith("dist/")}
        expected.update({name.replace("/", "\\"): data for name, data in files.items()
                         if name.startswith("docs/") and not name.endswith(".tmp") and "/.git/" not in name})
        self.assertEqual(len(expected), 613)

        identity = {"version": "4.2.1.0", "ProductName": "Northwind Viewer 613", "CompanyName": "Northwind Traders",
                    "FileDescription": "Northwind Viewer 613 Setup", "LegalCopyright": "(c) 2026 Northwind Traders",
                    "ProductVersion": "4.2.1", "Comments": "Views Northwind files"}
        self.assertEqual(self.probe(windows_path(setup)), identity)
        inspect = pf.halvorn("inspect", ("path", setup))
        self.assertEqual(inspect.returncode, 0, inspect.stdout)
        self.assertIn("group 1: #1 1128 bytes\n", inspect.stdout)

        # A signature added afterwards leaves both alone.
        if shutil.which("osslsigncode") and shutil.which("openssl"):
            key, cert, signed = (os.path.join(self.work, n) for n in ("key.pem", "cert.pem", "signed.exe"))
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                            "-days", "1", "-subj", "/CN=Northwind"], check=True, capture_output=True)
            subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", setup, "-out", signed],
                           check=True, capture_output=True)
            self.assertEqual(self.probe(windows_path(signed)), identity)

        target = pf.scratch_dir("publisher")
        self.addCleanup(pf.remove_tree, target)
        self.addCleanup(pf.delete_registry_key, UNINSTALL_KEY)
        run = run_stub('/a /d:"%s"' % target, stub=setup)
        self.assertEqual(run.exit_code, 1, run.records)
        installed = [n for n in pf.list_tree(target) if not n.startswith("Uninstall\\")]
        self.assertEqual(sorted(installed), sorted(expected))
        for name, data in expected.items():
            if isinstance(data, str):
                data = data.encode()
            self.assertEqual(pf.read_file(target + "\\" + name), data, name)
        # The uninstaller is the installer without its payload: the same identity.
        self.assertEqual(self.probe(target + "\\Uninstall\\Uninstall.exe"), identity)
