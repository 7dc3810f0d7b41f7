"""The background window as a person sees it: installers built from small projects run under Wine on
the test display (Xvfb) without automation, the screen photographed with ImageMagick's `import` and
its pixels read back. A box of the run keeps the program waiting while it is photographed; the window
probe (tests/win/tools/window_probe.cpp) reads the real windows (rectangle, state, owner, button
labels) and clicks the box's button that ends the run.

Screenshots stay in <build>/screenshots/background-*.png.

Besides the variables of project_fixture.py: HALVORN_WINDOW_PROBE names tools/window_probe.exe.
"""
import os
import shutil
import struct
import subprocess
import time
import unittest
import uuid

import project_fixture as pf
from harness import LAUNCH, WINE_RUN, run_stub
from real_window_test import BUILD_DIR, display
from uninstall_test import run_uninstaller

PROBE = os.environ.get("HALVORN_WINDOW_PROBE", "")
SHOTS = os.path.join(BUILD_DIR, "screenshots")
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
BUTTON_YES, BUTTON_NO, BUTTON_CANCEL = 6, 7, 2
PAGE_CANCEL = 1003  # the Cancel button of a wizard page


# --- Colours, pictures and photographs ----------------------------------------------------------

def rgb(text):
    """"#RRGGBB" -> (r, g, b)."""
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def bmp(width, height, bits, pixels, palette=()):
    """A .bmp file, rows bottom-up; pixels[y][x] with y = 0 the top row: a palette index up to 8 bits
    per pixel, an (r, g, b) for 24."""
    stride = (width * bits + 31) // 32 * 4
    rows = b""
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            v = pixels[y][x]
            if bits == 8:
                row[x] = v
            else:
                row[3 * x:3 * x + 3] = bytes((v[2], v[1], v[0]))
        rows += bytes(row)
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 2835, 2835, len(palette), 0)
    offset = 14 + len(header) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + header + table + rows


class Photo:
    """A screenshot of the whole test display, its pixels as (r, g, b)."""

    def __init__(self, path, env):
        self.path = path
        size = subprocess.run(["convert", path, "-format", "%w %h", "info:"], env=env, capture_output=True,
                              text=True, check=True, timeout=60).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], env=env, capture_output=True,
                                  check=True, timeout=60).stdout

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.raw[i:i + 3])

    def count(self, region, wanted, tolerance=0):
        """Pixels of `region` (left, top, right, bottom; inclusive) near `wanted`, and their bounds."""
        left, top, right, bottom = region
        n, xs, ys = 0, [], []
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                if near(self.pixel(x, y), wanted, tolerance):
                    n += 1
                    xs.append(x)
                    ys.append(y)
        return n, (min(xs) if xs else None, min(ys) if ys else None, max(xs) if xs else None,
                   max(ys) if ys else None)


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


# --- The program on the screen ------------------------------------------------------------------

def probe(*args):
    """What the window probe says of a window: a dict of its lines (children as a list), or None."""
    p = subprocess.run(WINE_RUN + [PROBE] + list(args), capture_output=True, timeout=60)
    if p.returncode != 0:
        return None
    facts = {"children": []}
    for line in p.stdout.decode("latin-1").replace("\r\n", "\n").split("\n"):
        if line.startswith("child="):
            number, kind, text = (line[6:].split("\t", 2) + ["", ""])[:3]
            facts["children"].append((int(number), kind, text))
        elif "=" in line:
            name, value = line.split("=", 1)
            facts[name] = value
    return facts


def wait_for_window(caption, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        facts = probe("--title", caption)
        if facts:
            return facts
        time.sleep(0.3)
    return None


def rect_of(facts):
    return tuple(int(v) for v in facts["rect"].split(","))


def fit_rect(client, bw, bh, percent):
    """Stretch mode 1: the client's share, then the picture's aspect ratio, centred (inclusive)."""
    left, top, right, bottom = client
    cw, ch = right - left + 1, bottom - top + 1
    w, h = int(cw * percent / 100 + 0.5), int(ch * percent / 100 + 0.5)
    al, at = (right + left - w) // 2, (bottom + top - h) // 2
    if h / bh > w / bw:
        nh = bh * w // bw
        at, h = (at + at + h - 1 - nh + 1) // 2, nh
    else:
        nw = bw * h // bh
        al, w = (al + al + w - 1 - nw + 1) // 2, nw
    return al, at, al + w - 1, at + h - 1


class ShownRun:
    """A program started on the test display without automation, ended by a click in its box."""

    def __init__(self, command, extra_env=None):
        self.env = dict(os.environ)
        self.env.pop("HALVORN_AUTOMATION", None)
        self.env["DISPLAY"] = display()
        self.env.update(extra_env or {})
        self.process = subprocess.Popen(WINE_RUN + command, env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def photograph(self, name, prefix="background"):
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, "%s-%s.png" % (prefix, name))
        # The box's modal loop paints the window behind it; give it a moment.
        time.sleep(0.7)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, capture_output=True,
                       timeout=60)
        return Photo(path, self.env)

    def finish(self, caption, button):
        probe("--title", caption, "--press", str(button))
        return self.process.wait(timeout=60)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class BackgroundWindow(pf.ProjectTestCase):
    def setUp(self):
        super().setUp()
        if not (PROBE and LAUNCH and shutil.which("import") and shutil.which("convert")):
            self.skipTest("HALVORN_WINDOW_PROBE, HALVORN_LAUNCH and ImageMagick are needed")

    def show_installer(self, name, background, options=(), files=None):
        """Builds an installer whose password page (shown also with /a) keeps it waiting; returns the
        photograph and the probe's facts of the background window and of the box."""
        caption = "Background check %s %s" % (name, uuid.uuid4().hex[:6])
        toml = ("options = [%s]\n[product]\nname = \"Shown %s\"\npassword = \"secret\"\n[background]\n%s\n"
                "[[languages]]\nname = \"English\"\n[languages.strings]\n75 = \"%s\"\n"
                % (", ".join('"%s"' % o for o in options), name, background, caption))
        setup = pf.build_installer(self.work, toml, files or {})
        run = ShownRun([setup, "/a"])
        try:
            box = wait_for_window(caption)
            self.assertIsNotNone(box, "the password page never appeared")
            window = probe("--class", "VOV Window Class")
            self.assertIsNotNone(window, "no background window")
            photo = run.photograph(name)
            self.assertEqual(run.finish(caption, PAGE_CANCEL), 1)
            return photo, window, box
        finally:
            run.stop()

    def assertColour(self, photo, x, y, wanted, tolerance=0):
        self.assertTrue(near(photo.pixel(x, y), wanted, tolerance),
                        "pixel %d,%d is %s, not %s (%s)" % (x, y, photo.pixel(x, y), wanted, photo.path))

    def test_gradient_runs_from_top_to_bottom_colour_with_the_title_in_the_default_corner(self):
        photo, window, box = self.show_installer(
            "gradient", 'top_color = "#2040A0"\nbottom_color = "#E0C040"\ntitle_font = "DejaVu Sans"')
        self.assertEqual(window["title"], "Shown gradient", "the taskbar text is the product name")
        self.assertEqual(box["owner"], window["handle"], "the box is owned by the background window")
        right = photo.width - 1
        for x in (right, right // 2, 700):
            self.assertColour(photo, x, 0, rgb("#2040A0"), 3)
            self.assertColour(photo, x, photo.height - 1, rgb("#E0C040"), 3)
        self.assertColour(photo, right, photo.height // 2, (0x80, 0x80, 0x70), 6)
        # "<product> Setup" (language string 0) at the top left, near white with a black shadow.
        title, bounds = photo.count((0, 0, 700, 60), (0xF7, 0xFE, 0xFF), 40)
        self.assertGreater(title, 150, photo.path)
        self.assertLess(bounds[0], 20)
        self.assertLess(bounds[1], 20)
        shadow, _ = photo.count((0, 0, 700, 60), (0, 0, 0), 40)
        self.assertGreater(shadow, 50, "the title's shadow")
        self.assertEqual(photo.count((0, 100, 700, 400), (0xF7, 0xFE, 0xFF), 40)[0], 0)

    def test_one_colour_over_the_work_area_and_the_whole_screen(self):
        photo, window, _ = self.show_installer("single", 'top_color = "#336699"\nbottom_color = "#336699"\n'
                                               'title_position = 0')
        self.assertEqual(window["maximized"], "0")
        self.assertEqual(window["rect"], window["workarea"], "the window covers the work area")
        right, bottom = photo.width - 1, photo.height - 1
        for x, y in ((0, 0), (right, 0), (0, bottom), (right, bottom), (200, 300), (1100, 800), (5, 20)):
            self.assertColour(photo, x, y, rgb("#336699"))

        photo, window, _ = self.show_installer("fullscreen", 'top_color = "#993366"\nbottom_color = "#993366"',
                                               options=["FullScreenBackground"])
        self.assertEqual(window["maximized"], "1", "maximised over the whole screen")
        self.assertEqual(rect_of(window), (0, 0, photo.width - 1, photo.height - 1))
        self.assertColour(photo, photo.width - 1, photo.height - 1, rgb("#993366"))

    def test_a_fitted_bitmap_shows_the_background_through_its_transparent_index(self):
        # 40 x 20: left half red (1), right half green (2), its top-left 8 x 6 transparent (5).
        pixels = [[5 if x < 8 and y < 6 else (1 if x < 20 else 2) for x in range(40)] for y in range(20)]
        palette = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 0), (0, 0, 0), (255, 0, 255)]
        photo, window, _ = self.show_installer(
            "fit", 'top_color = "#203040"\nbottom_color = "#203040"\nbitmap = "files/fit.bmp"\n'
                   'bitmap_size = 50\nstretch_mode = 1\nbitmap_tpi = 5\ntitle_position = 0',
            files={"files/fit.bmp": bmp(40, 20, 8, pixels, palette)})
        left, top, right, bottom = fit_rect(rect_of(window), 40, 20, 50)
        scale = (right - left + 1) // 40
        inside = lambda bx, by: (left + bx * scale + scale // 2, top + by * scale + scale // 2)
        self.assertColour(photo, *inside(3, 3), rgb("#203040"))   # transparent: the colour behind
        self.assertColour(photo, *inside(3, 15), (255, 0, 0))
        self.assertColour(photo, *inside(12, 2), (255, 0, 0))
        self.assertColour(photo, *inside(36, 3), (0, 255, 0))
        self.assertColour(photo, *inside(36, 17), (0, 255, 0))
        self.assertColour(photo, left - 3, top + 10, rgb("#203040"))
        self.assertColour(photo, left + 10, bottom + 3, rgb("#203040"))
        self.assertColour(photo, right, bottom, (0, 255, 0))

    def test_tiles_cover_the_window_from_its_corner(self):
        # 64 x 48 in four colours; the tiles are copied as they are, the transparent colour too.
        colours = [(200, 30, 30), (30, 200, 30), (30, 30, 200), (255, 0, 255)]
        pixels = [[colours[(x >= 32) + 2 * (y >= 24)] for x in range(64)] for y in range(48)]
        photo, _, _ = self.show_installer(
            "tiles", 'top_color = "#000000"\nbottom_color = "#FFFFFF"\nbitmap = "files/tile.bmp"\n'
                     'stretch_mode = 3\nbitmap_tpi = "#FF00FF"\ntitle_position = 0',
            files={"files/tile.bmp": bmp(64, 48, 24, pixels)})
        for x, y in ((5, 5), (40, 30), (1250, 10), (1270, 1020), (10, 1015), (700, 300), (100, 900)):
            self.assertColour(photo, x, y, colours[(x % 64 >= 32) + 2 * (y % 48 >= 24)])

    def test_a_long_title_shrinks_until_it_fits_and_the_subtitle_stands_in_its_corner(self):
        title = "A title that is much too long for any screen at twenty-six points, " * 2
        photo, _, _ = self.show_installer(
            "shrink", 'top_color = "#101010"\nbottom_color = "#101010"\ntitle = "%s"\ntitle_color = "#FFFF00"\n'
                      'title_font = "No Such Face, DejaVu Sans"\ntitle_shadow = 0\ntitle_position = 2\n'
                      'subtitle_position = 6\nsubtitle_text = "Subtitle"\nsubtitle_color = "#00FFFF"\n'
                      'subtitle_font = "DejaVu Sans"' % title.strip())
        right, bottom = photo.width - 1, photo.height - 1
        n, (x0, y0, x1, y1) = photo.count((0, 0, right, 80), (255, 255, 0), 60)
        self.assertGreater(n, 500, photo.path)
        self.assertGreater(x1 - x0, photo.width * 3 // 4, "the shrunk title still spans the screen")
        self.assertLess(x1, right - 2)
        self.assertLess(y1, 30, "shrunk below the 34-pixel cell of 26 points")
        n, (x0, y0, x1, y1) = photo.count((right - 300, bottom - 60, right, bottom), (0, 255, 255), 60)
        self.assertGreater(n, 50, "the subtitle in the bottom right corner")
        self.assertGreater(x1, right - 20)

    def test_a_question_over_the_background_has_the_labels_of_the_language_table(self):
        target = pf.scratch_dir("question")
        self.addCleanup(pf.remove_tree, target)
        caption = "Neustart %s" % uuid.uuid4().hex[:6]
        toml = ('options = ["RestartNeeded", "AskRestartWhenAutomatic"]\n[product]\nname = "Question"\n'
                '[background]\ntop_color = "#004000"\nbottom_color = "#000040"\n'
                '[[languages]]\nname = "English"\n[languages.strings]\n20 = "%s"\n79 = "&Jawohl"\n'
                '80 = "&Nein danke"\n[[files]]\nsource = "files/a.txt"\n' % caption)
        setup = pf.build_installer(self.work, toml, {"files/a.txt": b"a"})
        run = ShownRun([setup, "/a", '/d:%s' % target])
        try:
            box = wait_for_window(caption)
            self.assertIsNotNone(box, "no restart question")
            window = probe("--class", "VOV Window Class")
            labels = sorted(text for _, kind, text in box["children"] if kind.lower() == "button")
            self.assertEqual(labels, ["&Jawohl", "&Nein danke"])
            self.assertEqual(box["owner"], window["handle"])
            photo = run.photograph("question")
            self.assertColour(photo, 5, photo.height - 1, (0, 0, 0x40), 3)
            self.assertEqual(run.finish(caption, BUTTON_NO), 1)
        finally:
            run.stop()
        self.assertEqual(pf.read_file(target + "\\a.txt"), b"a")

    def test_the_uninstaller_draws_the_same_background_and_a_damaged_picture_is_left_out(self):
        name = "Shown Uninstall %s" % uuid.uuid4().hex[:6]
        target = pf.scratch_dir("uninstall")
        self.addCleanup(pf.remove_tree, target)
        self.addCleanup(pf.delete_registry_key, UNINSTALL_KEY + "\\" + name)
        pixels = [[5 if x >= 16 else 1 for x in range(32)] for y in range(16)]
        palette = [(0, 0, 0), (250, 120, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0), (255, 0, 255)]
        toml = ('options = ["UninstallSupport", "KeepBackgroundBitmap"]\n[product]\nname = "%s"\n'
                'uninstall_subdir = "Uninstall"\n[background]\ntop_color = "#102060"\nbottom_color = "#60A0E0"\n'
                'title = "Removal"\ntitle_font = "DejaVu Sans"\nbitmap = "files/kept.bmp"\nbitmap_size = 40\n'
                'stretch_mode = 0\nbitmap_tpi = 5\n[[languages]]\nname = "English"\n[languages.strings]\n'
                '79 = "&Jawohl"\n80 = "&Nein danke"\n[[files]]\nsource = "files/a.txt"\n' % name)
        picture = bmp(32, 16, 8, pixels, palette)
        setup = pf.build_installer(self.work, toml, {"files/a.txt": b"a", "files/kept.bmp": picture})
        self.assertEqual(run_stub('/a /d:"%s"' % target, stub=setup).exit_code, 1)
        kept = target + "\\Uninstall\\Installer Background.BMP"
        self.assertEqual(pf.read_file(kept), picture, "the picture is kept for the uninstaller as given")
        command = pf.registry_value(UNINSTALL_KEY + "\\" + name, "UninstallString")
        caption = "Removing %s" % name

        def ask(shot):
            """Starts the uninstaller as the list of installed programs does and declines its question."""
            run = ShownRun([LAUNCH], {"HALVORN_LAUNCH_COMMAND_LINE": command})
            try:
                box = wait_for_window(caption)
                self.assertIsNotNone(box, "no confirmation question")
                window = probe("--class", "VOV Window Class")
                labels = sorted(text for _, kind, text in box["children"] if kind.lower() == "button")
                self.assertEqual(labels, ["&Jawohl", "&Nein danke"])
                photo = run.photograph(shot)
                self.assertEqual(run.finish(caption, BUTTON_NO), 1, "declined: exit code 1")
                return photo, window
            finally:
                run.stop()

        photo, window = ask("uninstaller")
        self.assertColour(photo, photo.width - 1, 0, rgb("#102060"), 3)
        self.assertColour(photo, photo.width - 1, photo.height - 1, rgb("#60A0E0"), 3)
        # Stretch mode 0 over 40 % of the window: the orange left half, the right half transparent.
        left, top, right, bottom = rect_of(window)
        w, h = int((right - left + 1) * 0.4 + 0.5), int((bottom - top + 1) * 0.4 + 0.5)
        al, at = (right + left - w) // 2, (bottom + top - h) // 2
        self.assertColour(photo, al + 5, at + 5, (250, 120, 0))
        self.assertColour(photo, al + w // 4, at + h - 5, (250, 120, 0))
        behind_left, behind_right = photo.pixel(al - 3, at + h - 5), photo.pixel(al + w - 5, at + h - 5)
        self.assertTrue(near(behind_right, behind_left, 4), "the transparent half shows the gradient")
        self.assertGreater(photo.count((0, 0, 400, 60), (0xF7, 0xFE, 0xFF), 40)[0], 100, "the stored title")

        # A damaged picture file: the uninstaller draws the background without it.
        with open(pf.linux_path(kept), "r+b") as f:
            f.seek(14)
            f.write(b"\x63\x00\x00\x00")
        photo, _ = ask("uninstaller-damaged-picture")
        self.assertTrue(near(photo.pixel(al + 5, at + 5), photo.pixel(al - 3, at + 5), 4),
                        "no picture where it stood")

        quiet = pf.registry_value(UNINSTALL_KEY + "\\" + name, "QuietUninstallString")
        self.assertEqual(run_uninstaller(quiet).exit_code, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
