"""The stub's real message box, shown on the test display (Xvfb) without automation: found by its
caption, photographed for the record, answered with the keyboard."""
import os
import shutil
import subprocess
import time
import unittest

from harness import STUB, WINE_RUN, StubTestCase

BUILD_DIR = os.environ.get("HALVORN_WINE_BUILD_DIR", ".")


def display():
    with open(os.path.join(BUILD_DIR, "wine", "display")) as f:
        return f.read().strip()


def find_window(env, caption, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        p = subprocess.run(["xdotool", "search", "--name", caption], env=env, capture_output=True, text=True)
        if p.returncode == 0 and p.stdout.split():
            return p.stdout.split()[0]
        time.sleep(0.2)
    return None


class RealWindows(StubTestCase):
    def setUp(self):
        super().setUp()
        if not shutil.which("xdotool"):
            self.skipTest("xdotool is missing (scripts/bootstrap installs it)")

    def test_fatal_box_is_a_real_window_that_the_keyboard_closes(self):
        env = dict(os.environ)
        env.pop("HALVORN_AUTOMATION", None)
        stub = subprocess.Popen(WINE_RUN + [STUB, "/ab"], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            env["DISPLAY"] = display()
            window = find_window(env, "FATAL ERROR - Halvorn Setup")
            self.assertIsNotNone(window, "no message box appeared")
            shots = os.path.join(BUILD_DIR, "screenshots")
            os.makedirs(shots, exist_ok=True)
            if shutil.which("import"):
                subprocess.run(["import", "-window", "root", os.path.join(shots, "fatal_box.png")], env=env,
                               capture_output=True, timeout=30)
            subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, capture_output=True, timeout=10)
            subprocess.run(["xdotool", "key", "--window", window, "Return"], env=env, capture_output=True, timeout=10)
            self.assertEqual(stub.wait(timeout=30), 1)
        finally:
            if stub.poll() is None:
                stub.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
