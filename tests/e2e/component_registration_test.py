"""Components made known to the system and taken out again, end to end under Wine: a font, a
self-registering library, a type library and a bound executable; the PATH line in autoexec.bat; the
notice to the product's web address after installations and the uninstallation.

The fixtures are our own, built by the test build (tests/e2e/fixtures): component_server.dll
registers one class under HKCR\\CLSID, component_types.tlb comes from a tiny IDL through widl,
component_probe.exe looks at the font and the type library as another program would. The font is
DejaVu Sans Mono (Bitstream Vera licence) renamed to a family of its own, so that the copy the host
lends Wine through fontconfig does not answer for it.

Besides the variables of project_fixture.py: HALVORN_COMPONENT_SERVER, HALVORN_COMPONENT_PROBE,
HALVORN_TYPE_LIBRARY, HALVORN_BIND_TARGET (any small executable of the build).
"""
import http.server
import os
import re
import socket
import struct
import subprocess
import threading
import time
import uuid

import project_fixture as pf
from harness import WINE_RUN, run_stub
from uninstall_test import run_uninstaller

COMPONENT_SERVER = os.environ.get("HALVORN_COMPONENT_SERVER", "")
COMPONENT_PROBE = os.environ.get("HALVORN_COMPONENT_PROBE", "")
TYPE_LIBRARY = os.environ.get("HALVORN_TYPE_LIBRARY", "")
BIND_TARGET = os.environ.get("HALVORN_BIND_TARGET", "")
HOST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
SHARED_DLLS = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"
FONTS_KEY = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
CLASS_KEY = "HKCR\\CLSID\\{5D6C1F0E-7A41-4C3B-9E2D-1A2B3C4D5E70}"
TYPELIB_KEY = "HKCR\\TypeLib\\{5D6C1F0E-7A41-4C3B-9E2D-1A2B3C4D5E61}"
STAMP = "2021-03-04T05:06:07"
FACE = "Halvorn TestMono"  # as long as "DejaVu Sans Mono", which it replaces in the name table


def renamed_font():
    """The host's font with its family renamed in place (both encodings of the name table)."""
    with open(HOST_FONT, "rb") as f:
        data = f.read()
    old, new = "DejaVu Sans Mono", FACE
    for encoding in ("latin-1", "utf-16-be"):
        data = data.replace(old.encode(encoding), new.encode(encoding))
    return data


def project(name, files, options, extra="", tail=""):
    head = "options = [%s]\n\n" % ", ".join('"%s"' % o for o in options)
    head += '[product]\nname = "%s"\nversion = "2.5"\nuninstall_subdir = "Uninstall"\n%s\n' % (name, extra)
    return head + "\n".join("[[files]]\n" + f for f in files) + "\n" + tail


def value_named(key, name):
    """A registry value whose name is a path: the system may spell the path in other letter case."""
    values = pf.registry_values(key) or {}
    return next((v for n, v in values.items() if n.lower() == name.lower()), None)


def probe(*args):
    return subprocess.run(WINE_RUN + [COMPONENT_PROBE] + list(args), capture_output=True, timeout=60).returncode


def import_stamps(data):
    """The TimeDateStamp of every import descriptor of a PE image, and its bound-import directory."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    imports_rva = struct.unpack_from("<I", data, directories + 8)[0]
    bound = struct.unpack_from("<II", data, directories + 11 * 8)
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            s = table + 40 * i
            size, address, raw_size, raw = struct.unpack_from("<IIII", data, s + 8)
            if address <= rva < address + max(size, raw_size):
                return rva - address + raw
        raise ValueError("rva %x outside the sections" % rva)

    stamps, at = [], offset(imports_rva)
    while True:
        lookup, stamp, chain, name, thunks = struct.unpack_from("<IIIII", data, at)
        if name == 0:
            break
        stamps.append(stamp)
        at += 20
    return stamps, bound


def names_short_form(short, long):
    """Whether `short` is an 8.3 form of the path `long`: component by component the same name, or
    one of at most eight characters (Wine mangles long names as "HALV~JGV")."""
    shorts, longs = short.split("\\"), long.split("\\")
    return len(shorts) == len(longs) and all(
        s.lower() == l.lower() or (len(s.split(".")[0]) <= 8 and "~" in s) for s, l in zip(shorts, longs))


def log_text(target):
    return (pf.read_file(target + "\\Uninstall\\Install.LOG") or b"").decode("latin-1")


class Components(pf.ProjectTestCase):
    def setUp(self):
        super().setUp()
        for value in (COMPONENT_SERVER, COMPONENT_PROBE, TYPE_LIBRARY, BIND_TARGET):
            if not value or not os.path.exists(value):
                self.skipTest("the component fixtures are not built")
        if not os.path.exists(HOST_FONT):
            self.skipTest("fonts-dejavu-core is not installed")

    def install(self, tag, files, data, options, extra="", tail=""):
        name = "Halvorn Components %s %s" % (tag, uuid.uuid4().hex[:6])
        target = pf.scratch_dir(tag)
        self.addCleanup(pf.remove_tree, target)
        key = UNINSTALL_KEY + name
        self.addCleanup(pf.delete_registry_key, key)
        work = os.path.join(self.work, uuid.uuid4().hex[:6])
        setup = pf.build_installer(work, project(name, files, options, extra, tail), data)
        self.setup_path = setup
        run = run_stub('/a /d:"%s"' % target, stub=setup)
        self.assertEqual(run.exit_code, 1, run.records)
        return target, key

    def uninstall(self, key):
        run = run_uninstaller(pf.registry_value(key, "QuietUninstallString"))
        self.assertEqual(run.exit_code, 0, run.records)
        return run


class ComponentRegistration(Components):
    def component_files(self, suffix, font=True):
        """One product's files: the font, the COM server and the type library (shared by name), and
        an executable to bind."""
        font_file = "HalvornTestMono-%s.ttf" % suffix
        with open(COMPONENT_SERVER, "rb") as f:
            server = f.read()
        with open(TYPE_LIBRARY, "rb") as f:
            types = f.read()
        with open(BIND_TARGET, "rb") as f:
            program = f.read()
        files = [
            'source = "files/font.ttf"\nname = "%s"\nkind = "Font"\nfont_name = "%s (TrueType)"' % (font_file, FACE),
            'source = "files/server.dll"\nname = "halvorn_component_%s.dll"\nkind = "SystemComServer"' % self.shared,
            'source = "files/types.tlb"\nname = "halvorn_types_%s.tlb"\nkind = "SystemTypeLibrary"' % self.shared,
            'source = "files/program.exe"\nname = "bound.exe"\nstamp = %s' % STAMP,
        ]
        data = {"files/font.ttf": renamed_font(), "files/server.dll": server, "files/types.tlb": types,
                "files/program.exe": program}
        if not font:
            files, data = files[1:], {k: v for k, v in data.items() if k != "files/font.ttf"}
        return font_file, files, data

    def cleanup_machine(self, system_dir, font_file):
        def clean():
            for path in (system_dir + "\\halvorn_component_%s.dll" % self.shared,
                         system_dir + "\\halvorn_types_%s.tlb" % self.shared):
                subprocess.run(WINE_RUN + ["reg", "delete", SHARED_DLLS, "/v", path, "/f"], capture_output=True,
                               timeout=60)
                pf.remove_tree(path)
            pf.delete_registry_key(CLASS_KEY)
            pf.delete_registry_key(TYPELIB_KEY)
            subprocess.run(WINE_RUN + ["reg", "delete", FONTS_KEY, "/v", "%s (TrueType)" % FACE, "/f"],
                           capture_output=True, timeout=60)
            pf.remove_tree(pf.shell_folder("Fonts") + "\\" + font_file)
        self.addCleanup(clean)

    def test_components_are_registered_then_removed_with_the_last_product(self):
        # Windows always has the key of the shared counts; a fresh prefix may not have it yet.
        subprocess.run(WINE_RUN + ["reg", "add", SHARED_DLLS, "/f"], capture_output=True, timeout=60)
        self.shared = uuid.uuid4().hex[:6]
        system_dir = "C:\\windows\\system32"
        server = system_dir + "\\halvorn_component_%s.dll" % self.shared
        types = system_dir + "\\halvorn_types_%s.tlb" % self.shared
        font_file, files, data = self.component_files("a")
        self.cleanup_machine(system_dir, font_file)
        options = ["UninstallSupport", "AlwaysWriteLog", "BindExecutables"]
        first, first_key = self.install("first", files, data, options)

        # The font: in the fonts key, in the fonts folder, and listed for another program by its face.
        self.assertEqual(pf.registry_value(FONTS_KEY, "%s (TrueType)" % FACE), font_file)
        self.assertTrue(pf.exists(pf.shell_folder("Fonts") + "\\" + font_file))
        self.assertEqual(probe("font", FACE), 0, "the installed face is not listed")
        self.assertEqual(pf.registry_value(first_key, "ProductFonts"), '"%s (TrueType)" "%s" ' % (FACE, font_file))
        # The COM server registered itself from the system folder; the type library is registered
        # and loads through the registry.
        self.assertEqual(pf.registry_value(CLASS_KEY + "\\InprocServer32", "").lower(), server.lower())
        self.assertEqual(pf.registry_value(TYPELIB_KEY + "\\1.2\\0\\win64", "").lower(), types.lower())
        self.assertEqual(probe("typelib"), 0, "LoadRegTypeLib does not find the type library")
        log = log_text(first).lower()
        self.assertIn(('Registering COM File "%s"...OK\r\n' % server).lower(), log)
        self.assertIn(('Registering Type Library "%s"...OK\r\n' % types).lower(), log)
        # Binding: the log line, and the file keeps the stamp it came with. Wine's image-help binding
        # walks the imports without writing them, so the import stamps stay as the linker left them
        # there; on Windows they are bound (non-zero, or -1 with a bound-import directory).
        bound = first + "\\bound.exe"
        self.assertIn(("Binding %s : OK\r\n" % bound).lower(), log)
        stamp = time.mktime(time.strptime(STAMP, "%Y-%m-%dT%H:%M:%S"))
        self.assertAlmostEqual(os.path.getmtime(pf.linux_path(bound)), stamp, delta=2)
        stamps, bound_directory = import_stamps(pf.read_file(bound))
        self.assertTrue(stamps)
        self.assertTrue(all(s != 0 for s in stamps) or pf.read_file(bound) == data["files/program.exe"])

        # A second product with the same COM server and type library: counted twice.
        _, files_b, data_b = self.component_files("b", font=False)
        _, second_key = self.install("second", files_b, data_b, options)
        self.assertEqual(value_named(SHARED_DLLS, server), 2)
        self.assertEqual(value_named(SHARED_DLLS, types), 2)

        # The first removal leaves what the second product still uses.
        self.uninstall(first_key)
        self.assertEqual(value_named(SHARED_DLLS, server), 1)
        self.assertIsNotNone(pf.registry_values(CLASS_KEY))
        self.assertEqual(probe("typelib"), 0)
        self.assertTrue(pf.exists(server))
        # The font was the first product's alone.
        self.assertFalse(pf.exists(pf.shell_folder("Fonts") + "\\" + font_file))
        self.assertIsNone(pf.registry_value(FONTS_KEY, "%s (TrueType)" % FACE))
        self.assertNotEqual(probe("font", FACE), 0, "the removed face is still listed")

        # The last one takes all of it.
        self.uninstall(second_key)
        self.assertIsNone(value_named(SHARED_DLLS, server))
        self.assertIsNone(pf.registry_values(CLASS_KEY))
        self.assertIsNone(pf.registry_values(TYPELIB_KEY + "\\1.2"))
        self.assertNotEqual(probe("typelib"), 0)
        self.assertFalse(pf.exists(server))
        self.assertFalse(pf.exists(types))


class PathLine(Components):
    def setUp(self):
        super().setUp()
        self.batch = "C:\\autoexec.bat"
        original = pf.read_file(self.batch)

        def restore():
            if original is None:
                pf.remove_tree(self.batch)
            else:
                with open(pf.linux_path(self.batch), "wb") as f:
                    f.write(original)
        self.addCleanup(restore)

    def test_the_line_is_added_once_and_removed_with_the_product(self):
        mine = b"@ECHO OFF\r\nREM the user's own line\r\nSET TEMP=C:\\TEMP"
        with open(pf.drive_c() + "/autoexec.bat", "wb") as f:
            f.write(mine)
        files = ['source = "files/app.txt"']
        data = {"files/app.txt": b"app"}
        options = ["UninstallSupport", "AlwaysWriteLog", "EditPath"]
        target, key = self.install("path", files, data, options)
        text = pf.read_file(self.batch)
        # The open last line is ended first; the directory is named in its short form.
        self.assertTrue(text.startswith(mine + b"\r\nPATH=%PATH%;"), text)
        lines = re.findall(rb"PATH=%PATH%;([^\r\n]*)\r\n", text)
        self.assertEqual(len(lines), 1, text)
        self.assertTrue(names_short_form(lines[0].decode("latin-1"), target), lines[0])

        # Installing again over it adds nothing.
        run = run_stub('/a /d:"%s"' % target, stub=self.setup_path)
        self.assertEqual(run.exit_code, 1, run.records)
        self.assertEqual(pf.read_file(self.batch), text)

        self.uninstall(key)
        self.assertEqual(pf.read_file(self.batch), mine + b"\r\n")


class QuietServer:
    """A listener on 127.0.0.1 only that records the request lines it receives and answers 200."""

    def __init__(self):
        self.lines = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.lines.append(self.requestline)
                self.send_response(200)
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"ok")

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class SilentServer:
    """Takes connections on 127.0.0.1 and never answers, until stopped."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(8)
        self.port = self.socket.getsockname()[1]

    def stop(self):
        self.socket.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Notification(Components):
    def notify_tail(self, base):
        return ('[notify]\ninstall_url = "%s/install?v=%%version%%"\nupgrade_url = "%s/upgrade?v=%%VERSION%%"\n'
                'reinstall_url = "%s/reinstall?v=%%Version%%"\nuninstall_url = "%s/removed?v=%%version%%"\n'
                % (base, base, base, base))

    def build(self, name, version, base, options):
        text = project(name, ['source = "files/app.txt"'], options, tail=self.notify_tail(base))
        text = text.replace('version = "2.5"', 'version = "%s"' % version)
        work = os.path.join(self.work, uuid.uuid4().hex[:6])
        return pf.build_installer(work, text, {"files/app.txt": b"app"})

    def wait_for(self, server, count, seconds=20):
        deadline = time.time() + seconds
        while len(server.lines) < count and time.time() < deadline:
            time.sleep(0.1)
        return server.lines

    def test_the_listener_hears_every_kind_of_run_with_the_version_escaped(self):
        server = QuietServer()
        self.addCleanup(server.stop)
        base = "http://127.0.0.1:%d" % server.port
        name = "Halvorn Notify %s" % uuid.uuid4().hex[:6]
        target = pf.scratch_dir("notify")
        self.addCleanup(pf.remove_tree, target)
        key = UNINSTALL_KEY + name
        self.addCleanup(pf.delete_registry_key, key)
        options = ["UninstallSupport", "CompareVersions", "NoGreeting", "NoCompletionMessage"]

        run_stub('/a /d:"%s"' % target, stub=self.build(name, "1.0&<b>", base, options))
        self.assertEqual(self.wait_for(server, 1), ["GET /install?v=1.0&amp;&lt;b&gt; HTTP/1.1"])
        run_stub('/a /d:"%s"' % target, stub=self.build(name, "1.0&<b>", base, options))
        self.assertEqual(self.wait_for(server, 2)[1:], ["GET /reinstall?v=1.0&amp;&lt;b&gt; HTTP/1.1"])
        run_stub("", stub=self.build(name, "2.0", base, options), answers=["yes"])
        self.assertEqual(self.wait_for(server, 3)[2:], ["GET /upgrade?v=2.0 HTTP/1.1"])
        self.uninstall(key)
        self.assertEqual(self.wait_for(server, 4)[3:], ["GET /removed?v=2.0 HTTP/1.1"])
        time.sleep(0.5)
        self.assertEqual(len(server.lines), 4, server.lines)

    def test_absent_silent_or_other_servers_cost_the_installer_at_most_the_time_limit(self):
        options = ["UninstallSupport", "AlwaysWriteLog"]
        silent = SilentServer()
        self.addCleanup(silent.stop)
        cases = (("refused", "http://127.0.0.1:%d" % free_port(), 8), ("scheme", "file://C:/x", 8),
                 ("silent", "http://127.0.0.1:%d" % silent.port, 18))
        for tag, base, limit in cases:
            name = "Halvorn Notify %s %s" % (tag, uuid.uuid4().hex[:6])
            target = pf.scratch_dir("notify-" + tag)
            self.addCleanup(pf.remove_tree, target)
            self.addCleanup(pf.delete_registry_key, UNINSTALL_KEY + name)
            setup = self.build(name, "1.0", base, options)
            started = time.time()
            run = run_stub('/a /d:"%s"' % target, stub=setup)
            self.assertEqual(run.exit_code, 1, run.records)
            self.assertEqual(run.boxes(), [])
            # The request's time limit is 10 s: a server that never answers holds the exit no longer
            # (plus the run itself); a refused connection or a skipped address not at all.
            self.assertLess(time.time() - started, limit, tag)
            if tag == "scheme":
                self.assertIn("Notification not sent (not an http or https address): file://C:/x/install?v=%version%",
                              log_text(target))


if __name__ == "__main__":
    import unittest
    unittest.main()
