"""The builder end to end: installers built with `halvorn` from project files, read back with
`halvorn inspect`, signed with osslsigncode and started under Wine.

HALVORN_BUILDER names the builder. A Windows builder (a name ending in ".exe", as the win64 build
makes it) runs under the Wine runner and is given Windows paths; a host builder runs directly.
HALVORN_STUB is the stub the installers are built on; HALVORN_VERSIONED_FIXTURE a small program
with the version resource 5.1.2600.0; HALVORN_RESOURCE_PROBE the tool that loads a bitmap resource
of a program file as the system does.
"""
import os
import random
import shutil
import struct
import subprocess
import tempfile
import unittest

from harness import STUB, WINE_RUN, run_stub, windows_path
import project_fixture
from project_fixture import BUILDER, halvorn

VERSIONED = os.environ.get("HALVORN_VERSIONED_FIXTURE", "")
RESOURCE_PROBE = os.environ.get("HALVORN_RESOURCE_PROBE", "")
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
HELLO = os.path.join(ROOT, "examples", "hello", "hello.toml")


# A 24-bit .bmp of one colour.
def bmp24(width, height, colour=(0xC0, 0x60, 0x20)):
    stride = (width * 3 + 3) // 4 * 4
    rows = (bytes(colour) * width + bytes(stride - width * 3)) * height
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + header + rows


# Every record type and the settings that change what the stream holds (bitmap, subtitle,
# master product, uninstaller patch), and a wizard picture that rewrites the stub's resources.
FULL_PROJECT = r'''
options = ["UninstallSupport", "RequireMasterProduct", "VerifyChecksums", "NoBackgroundWindow"]

[product]
name = "Round Trip"
publisher = "Samples"
version = "3.1"
master_product = "Master Product"
install_dir = "Samples\\Round Trip"

[wizard]
minimum_step_time = 9999
readme_texts = ["Read this"]
picture = "files/side.bmp"

[background]
bitmap = "files/back.bmp"
bitmap_size = 100
subtitle_position = 2
subtitle_text = "Subtitle"

[archive]
chunk_size = 4096

[uninstaller]
stamp = 2021-06-07T08:09:10
patch_offset = 512
patch_file = "files/patch.bin"

[[files]]
source = "files/big.txt"
start_menu_shortcut = true
shortcut_name = "Big"
icon = "big.ico"

[[files]]
source = "files/versioned.exe"
kind = "InstallDirIfNewer"

[[files]]
source = "files/font.ttf"
kind = "Font"
font_name = "Sample Font"
stamp = 2020-02-02T02:02:02

[[deletions]]
file_spec = "%InstallDir%\\old.txt"
value = "0"

[[associations]]
extension = "rtp"
file_type = "RoundTrip.File"
verb = "open"
command = "notepad.exe \"%1\""

[[shortcuts]]
target = "%InstallDir%\\big.txt"
name = "Big Text"
desktop = true

[root_shortcut]
target = "%InstallDir%\\big.txt"
name = "Root"

[[uninstall_values]]
name = "HelpLink"
type = 1
value = "https://example.com/help"

[[close_windows]]
class_name = "RoundTripWindow"
before_install = true

[[languages]]
name = "English"
[languages.strings]
0 = "Round Trip Setup Title"
'''


class BuilderTestCase(unittest.TestCase):
    def setUp(self):
        if not (BUILDER and STUB and VERSIONED):
            self.skipTest("HALVORN_BUILDER, HALVORN_STUB and HALVORN_VERSIONED_FIXTURE must be set")
        self.work = tempfile.mkdtemp(prefix="halvorn-builder-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def install_arguments(self):
        """An automatic installation into a folder of its own, removed after the test."""
        target = project_fixture.scratch_dir("builder")
        self.addCleanup(project_fixture.remove_tree, target)
        return '/a /d:"%s"' % target

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def write(self, name, data):
        p = self.path(name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        return p

    def full_project(self):
        # A 2 x 2 picture of 24 bits per pixel, rows padded to 8 bytes.
        rows = bytes([0, 0, 255, 0, 255, 0, 0, 0]) * 2
        info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(rows), 0, 0, 0, 0)
        self.write("files/back.bmp", struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 54) + info + rows)
        self.write("files/patch.bin", b"PATCH")
        self.write("files/big.txt", "".join("line %d of a text that compresses well\r\n" % i for i in range(3000)))
        shutil.copyfile(VERSIONED, self.path("files/versioned.exe"))
        self.write("files/font.ttf", bytes(range(256)) * 8)
        self.write("files/side.bmp", bmp24(41, 77))
        return self.write("project.toml", FULL_PROJECT)

    def build(self, project, output, *extra, env=None):
        return halvorn("build", ("path", project), "-o", ("path", output), "--stub", ("path", STUB), *extra, env=env)

    def built(self, project, output, *extra, env=None):
        p = self.build(project, output, *extra, env=env)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        with open(output, "rb") as f:
            return f.read()


class RoundTrip(BuilderTestCase):
    def test_inspect_shows_what_the_project_says(self):
        setup = self.path("setup.exe")
        self.built(self.full_project(), setup)
        p = halvorn("inspect", ("path", setup))
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        out = p.stdout
        for expected in [
            'DisplayName              "Round Trip"',
            'DisplayVersion           "3.1"',
            'MasterProductName        "Master Product"',
            "MinimumStepTime          9999",
            "UninstallerStamp         2021-06-07 08:09:10",
            "BackgroundBitmap         56 bytes",
            'SubtitleText             "Subtitle"',
            "UninstallerPatchOffset   512",
            "UninstallerPatch         5 bytes",
            # The builder always adds StrongChecksums (bit 39); zstd chunks are the default (bit 30).
            "ProductFlags             0x8160010024 UninstallSupport CompressedArchive RequireMasterProduct "
            "NoBackgroundWindow ZstdChunks VerifyChecksums StrongChecksums",
            "Header CRC-32C           ",
            "Script CRC-32C           ",
            "Deletions (1)",
            'Associations (1)\n  "rtp" type "RoundTrip.File"',
            'Shortcuts (1)\n  "Big Text" -> "%InstallDir%\\\\big.txt"',
            'RootShortcutName         "Root"',
            'Uninstall values (1)\n  "HelpLink" type string value "https://example.com/help"',
            'Windows to close (1)\n  class "RoundTripWindow" title "" when before_install',
            '0    DefaultTitle "Round Trip Setup Title"',
            '"big.txt" InstallDirFile flags start_menu_shortcut replace_mode by_kind',
            'text "Big" icon "big.ico"',
            '"font.ttf" Font flags none replace_mode by_kind attributes unchanged 2048 bytes',
            'stamp 2020-02-02 02:02:02 text "Sample Font"',
            "StubChecksum             ",
            "Installer is sound.",
        ]:
            self.assertIn(expected, out)
        # The program's version resource gives the entry its version text.
        versioned = [line for line in out.splitlines() if '"versioned.exe" InstallDirIfNewer' in line]
        self.assertEqual(len(versioned), 1, out)
        self.assertIn('text "5.1.2600.0"', versioned[0])

    def test_the_stub_reads_the_installer_cleanly(self):
        setup = self.path("setup.exe")
        self.built(self.full_project(), setup)
        run = run_stub(self.install_arguments(), stub=setup)
        texts = [b["text"] for b in run.boxes()]
        self.assertEqual(run.exit_code, 1)
        self.assertFalse([t for t in texts if "Error code" in t or "no installation data" in t], texts)

    def test_the_sample_product_builds_and_inspects(self):
        setup = self.path("hello-setup.exe")
        self.built(HELLO, setup)
        p = halvorn("inspect", ("path", setup))
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertIn('"docs\\\\notes.txt" InstallDirFile', p.stdout)


class Reproducible(BuilderTestCase):
    def test_rebuilds_are_byte_identical_and_source_date_epoch_clamps_file_stamps(self):
        project = self.full_project()
        first = self.built(project, self.path("a.exe"))
        self.assertEqual(first, self.built(project, self.path("b.exe")))

        env = {"SOURCE_DATE_EPOCH": "1000000000"}  # 2001-09-09 01:46:40 UTC
        clamped = self.built(project, self.path("c.exe"), env=env)
        self.assertNotEqual(clamped, first)
        # A fresh checkout: the same files with new modification times.
        for name in ("files/big.txt", "files/versioned.exe"):
            os.utime(self.path(name), (1700000000, 1700000000))
        self.assertEqual(clamped, self.built(project, self.path("d.exe"), env=env))
        out = halvorn("inspect", ("path", self.path("d.exe"))).stdout
        self.assertIn('"big.txt" InstallDirFile flags start_menu_shortcut replace_mode by_kind attributes unchanged', out)
        self.assertIn("stamp 2001-09-09 01:46:40", out)


class Errors(BuilderTestCase):
    def assertFailsLeavingOutputAlone(self, project_text, expected):
        project = self.write("project.toml", project_text)
        output = self.write("setup.exe", b"the previous installer")
        p = self.build(project, output)
        self.assertEqual(p.returncode, 1, p.stdout + p.stderr)
        self.assertIn(expected, p.stderr)
        with open(output, "rb") as f:
            self.assertEqual(f.read(), b"the previous installer")
        self.assertEqual(sorted(os.listdir(self.work)), ["project.toml", "setup.exe"])

    def test_a_bad_key_names_file_line_and_key(self):
        self.assertFailsLeavingOutputAlone('[product]\nname = "X"\n\n[wizard]\nminimum_step_time = "long"\n',
                                           "project.toml:5: wizard.minimum_step_time: expected a whole number")

    def test_a_missing_source_file_names_its_entry(self):
        self.assertFailsLeavingOutputAlone('[product]\nname = "X"\n[[files]]\nsource = "gone.txt"\n',
                                           'project.toml:4: files[0].source: the file')

    def test_a_bad_command_line_exits_2(self):
        self.assertEqual(halvorn("build").returncode, 2)
        self.assertEqual(halvorn("frobnicate").returncode, 2)


class Signing(BuilderTestCase):
    def test_a_signed_installer_keeps_its_stub_checksum(self):
        if not shutil.which("osslsigncode") or not shutil.which("openssl"):
            self.skipTest("osslsigncode and openssl are needed (scripts/bootstrap)")
        setup = self.path("setup.exe")
        self.built(self.full_project(), setup)
        check = subprocess.run(["osslsigncode", "verify", "-in", setup], capture_output=True, text=True)
        # The tool prints the checksum once when the stored and the computed one agree.
        self.assertRegex(check.stdout, r"PE checksum\s*: [0-9A-F]{8}\n", check.stdout)
        self.assertNotIn("Calculated PE checksum", check.stdout)

        key, cert = self.path("key.pem"), self.path("cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "1", "-subj", "/CN=Halvorn Test Publisher"], check=True, capture_output=True)
        signed = self.path("signed.exe")
        subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", setup, "-out", signed],
                       check=True, capture_output=True)
        verify = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", signed], capture_output=True, text=True)
        self.assertIn("Signature verification: ok", verify.stdout)
        self.assertGreater(os.path.getsize(signed), os.path.getsize(setup))

        # VerifyChecksums is on: inspect and the stub test the stub checksum of the signed file.
        p = halvorn("inspect", ("path", signed))
        self.assertEqual(p.returncode, 0, p.stdout)
        self.assertRegex(p.stdout, r"StubChecksum\s+0x[0-9A-F]+ \(matches\)")
        run = run_stub(self.install_arguments(), stub=signed)
        self.assertEqual(run.exit_code, 1)
        self.assertFalse([b for b in run.boxes() if "Error code" in b["text"]], run.records)


class WizardPicture(BuilderTestCase):
    def probe(self, program):
        """The size of bitmap 2 of the program, as the system loads it."""
        p = subprocess.run(WINE_RUN + [RESOURCE_PROBE, windows_path(program), "2"], capture_output=True, text=True,
                           timeout=60)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        return p.stdout.strip()

    def test_the_installer_carries_the_project_picture_as_bitmap_2(self):
        if not RESOURCE_PROBE:
            self.skipTest("HALVORN_RESOURCE_PROBE names tools/resource_probe.exe")
        setup = self.path("setup.exe")
        self.built(self.full_project(), setup)
        self.assertEqual(self.probe(setup), "bitmap=41x77")
        self.assertNotEqual(self.probe(STUB), "bitmap=41x77")
        # A picture as large as a screen grows the resource section past the relocations.
        self.write("files/side.bmp", bmp24(640, 480))
        big = self.path("big.exe")
        self.built(self.path("project.toml"), big)
        self.assertEqual(self.probe(big), "bitmap=640x480")
        run = run_stub(self.install_arguments(), stub=big)
        self.assertEqual(run.exit_code, 1)
        self.assertFalse([b for b in run.boxes() if "Error code" in b["text"]], run.records)


class Volumes(project_fixture.ProjectTestCase):
    """The Windows builder writes the volume files beside its output, and the stub installs from
    them, whether it reads the archive from its mapped image or from its file."""

    def test_a_split_installer_installs_from_its_volumes(self):
        # Incompressible: the archive is as long as the file, plus its chunk and entry headers.
        data = random.Random(7).randbytes(28000)
        for from_file in (False, True):
            with self.subTest(from_file=from_file):
                work = os.path.join(self.work, str(from_file))
                project = ('[product]\nname = "Split Test"\n[archive]\nvolume_base_name = "part"\n'
                           'first_volume_id = 5\nfrom_file = %s\n[[files]]\nsource = "files/a.bin"\n'
                           % ("true" if from_file else "false"))
                setup = project_fixture.build_installer(work, project, {"files/a.bin": data},
                                                        extra_args=("--volume-size", "8000"))
                volumes = project_fixture.volume_files(setup)
                self.assertEqual([os.path.basename(v) for v in volumes], ["part2.VOV", "part3.VOV", "part4.VOV"])
                with open(volumes[1], "rb") as f:
                    self.assertEqual(f.read(4), (6).to_bytes(4, "little"))
                p = halvorn("inspect", ("path", setup))
                self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
                self.assertIn("part4.VOV                identifier 7", p.stdout)

                target = project_fixture.scratch_dir("volumes")
                self.addCleanup(project_fixture.remove_tree, target)
                run = run_stub('/a /d:"%s"' % target, stub=setup)
                self.assertEqual(run.exit_code, 1)
                self.assertEqual(run.boxes(), [])
                self.assertEqual(project_fixture.read_file(target + "\\a.bin"), data)


if __name__ == "__main__":
    unittest.main()
