"""Installation integrity under Wine: a drive that fills up, a run killed in the middle of a file,
and the exit codes (/e) and [result] records a deployment tool reads.

The full drive is a small tmpfs that the test mounts and maps as a Wine drive letter (root only;
otherwise the test is skipped), and removes again afterwards.
"""
import os
import signal
import subprocess
import tempfile
import time
import unittest

import project_fixture as pf
from harness import WINE_RUN, run_stub

UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
SESSION_MANAGER = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager"
PENDING = "PendingFileRenameOperations"
PARTIAL = ".~hs"


def project(name, files, options=(), extra=""):
    head = "options = [%s]\n" % ", ".join('"%s"' % o for o in options)
    head += '[product]\nname = "%s"\nuninstall_subdir = "Uninstall"\n%s\n' % (name, extra)
    return head + "".join('[[files]]\nsource = "%s"\n' % f for f in files)


def result(run):
    records = [r for r in run.records if r["kind"] == "result"]
    return records[-1] if records else None


def pending_renames():
    return pf.registry_value(SESSION_MANAGER, PENDING) or []


def partial_files(linux_root):
    return [os.path.join(d, n) for d, _, names in os.walk(linux_root) for n in names if n.endswith(PARTIAL)]


class Integrity(pf.ProjectTestCase):
    def product(self, tag):
        name = "Halvorn E2E %s %s" % (tag, pf.uuid.uuid4().hex[:6])
        self.addCleanup(pf.delete_registry_key, UNINSTALL_KEY + name)
        return name

    def small_drive(self, size):
        """A tmpfs of `size` bytes mapped as a free Wine drive letter: (letter, Linux mount point)."""
        if os.geteuid() != 0:
            self.skipTest("mounting a small drive needs root")
        mount = tempfile.mkdtemp(prefix="halvorn-drive-")
        self.addCleanup(os.rmdir, mount)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", mount]).returncode != 0:
            self.skipTest("cannot mount a tmpfs here")
        self.addCleanup(subprocess.run, ["umount", "-l", mount])
        devices = os.path.join(pf.prefix(), "dosdevices")
        letter = next(c for c in "rstuvwxy" if not os.path.lexists(os.path.join(devices, c + ":")))
        os.symlink(mount, os.path.join(devices, letter + ":"))
        self.addCleanup(os.remove, os.path.join(devices, letter + ":"))
        return letter.upper(), mount

    def fill(self, mount, leave):
        """A filler file that leaves about `leave` bytes free on the drive."""
        path = os.path.join(mount, "filler")
        if os.path.exists(path):
            os.remove(path)
        st = os.statvfs(mount)
        free = st.f_bavail * st.f_frsize
        with open(path, "wb") as f:
            f.write(bytes(max(0, free - leave)))

    def test_a_full_drive_fails_cleanly_and_a_later_run_installs(self):
        name = self.product("full")
        data = os.urandom(300 * 1024)
        setup = pf.build_installer(self.work, project(name, ["files/big.bin"], ["UninstallSupport"]),
                                   {"files/big.bin": data})
        letter, mount = self.small_drive(2 << 20)
        target = "%s:\\Product" % letter
        arguments = '/a /e /d:"%s"' % target

        # Less room than the files need: automatic mode fails with the message, asks nothing,
        # writes nothing.
        self.fill(mount, 200 * 1024)
        run = run_stub(arguments, stub=setup)
        self.assertEqual(run.exit_code, 1603, run.records)
        self.assertEqual(run.boxes(), [])
        self.assertEqual(result(run)["outcome"], "failed")
        self.assertTrue(result(run)["error"].startswith(name + " needs "), result(run))
        self.assertFalse(os.path.exists(os.path.join(mount, "Product", "big.bin")))

        # Room for the files but not for the uninstaller: the failure report, no restart, no
        # pending rename, no partial file, nothing registered.
        self.fill(mount, 600 * 1024)
        pending_before = pending_renames()
        run = run_stub(arguments, stub=setup)
        self.assertEqual(run.exit_code, 1603, run.records)
        self.assertEqual(result(run)["outcome"], "failed")
        self.assertIn("Could not write", result(run)["error"])
        self.assertEqual([r for r in run.records if r["kind"] == "restart"], [])
        self.assertEqual(pending_renames(), pending_before)
        self.assertEqual(partial_files(mount), [])
        self.assertIsNone(pf.registry_values(UNINSTALL_KEY + name))
        self.assertFalse(os.path.exists(os.path.join(mount, "Product", "Uninstall", "Uninstall.exe")))

        # With room again, the same installer installs cleanly over what is left.
        os.remove(os.path.join(mount, "filler"))
        run = run_stub(arguments, stub=setup)
        self.assertEqual(run.exit_code, 0, run.records)
        self.assertEqual(result(run), {"kind": "result", "outcome": "success", "exitcode": "0", "error": ""})
        with open(os.path.join(mount, "Product", "big.bin"), "rb") as f:
            self.assertEqual(f.read(), data)
        self.assertTrue(os.path.exists(os.path.join(mount, "Product", "Uninstall", "Uninstall.exe")))
        self.assertEqual(pf.registry_value(UNINSTALL_KEY + name, "InstallLocation"), target)
        self.assertEqual(partial_files(mount), [])

    def test_a_run_killed_in_the_middle_of_a_file_leaves_no_half_file(self):
        files = {"files/f%d.bin" % i: os.urandom(24 << 20) for i in range(5)}
        setup = pf.build_installer(self.work, project("Killed Run", sorted(files),
                                                      extra='[archive]\ncompression = "none"\n'), files)
        target = pf.scratch_dir("killed")
        self.addCleanup(pf.remove_tree, target)
        root = pf.linux_path(target)

        # The stub itself is the process started (no launcher in between), so its PID is the one
        # to kill: the moment a partial file stands, the run is in the middle of a file.
        with tempfile.TemporaryDirectory(prefix="halvorn-e2e-") as work:
            env = dict(os.environ, HALVORN_AUTOMATION=pf.windows_path(os.path.join(work, "ui.txt")),
                       HALVORN_ANSWERS="")
            process = subprocess.Popen(WINE_RUN + [setup, "/a", "/d:" + target], env=env, cwd=work,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 120
            while process.poll() is None and not partial_files(root) and time.monotonic() < deadline:
                time.sleep(0.002)
            caught = process.poll() is None and bool(partial_files(root))
            process.send_signal(signal.SIGKILL)
            process.wait(30)
        self.assertTrue(caught, "the run ended before a partial file was seen")

        # Under its final name a file is whole or not there.
        for name, data in files.items():
            path = os.path.join(root, name.split("/")[-1])
            if os.path.exists(path):
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), data, path)

        run = run_stub('/a /d:"%s"' % target, stub=setup)
        self.assertEqual(run.exit_code, 1)
        self.assertEqual(run.boxes(), [])
        for name, data in files.items():
            with open(os.path.join(root, name.split("/")[-1]), "rb") as f:
                self.assertEqual(f.read(), data, name)
        self.assertEqual(partial_files(root), [])

    def test_opt_in_exit_codes_and_result_records(self):
        name = self.product("codes")
        files = {"files/app.txt": b"app"}
        plain = pf.build_installer(self.work, project(name, ["files/app.txt"], ["UninstallSupport", "NoGreeting"]),
                                   files, output="plain.exe")
        restart = pf.build_installer(self.work, project(name + " R", ["files/app.txt"], ["RestartNeeded"]),
                                     files, output="restart.exe")
        greeting = pf.build_installer(self.work, project(name + " G", ["files/app.txt"]), files,
                                      output="greeting.exe")
        failing = pf.build_installer(self.work, project(name + " F", ["files/app.txt"], ["NoGreeting"]), files,
                                     output="failing.exe")
        target = pf.scratch_dir("codes")
        self.addCleanup(pf.remove_tree, target)
        blocked = pf.scratch_dir("blocked")
        self.addCleanup(pf.remove_tree, blocked)
        # A folder stands where the product's file goes: the file cannot be written.
        os.makedirs(os.path.join(pf.linux_path(blocked), "app.txt"))

        cases = [
            # what, installer, arguments, answers, exit code, outcome
            ("default code", plain, '/a /d:"%s"' % target, [], 1, "success"),
            ("success", plain, '/a /e /d:"%s"' % target, [], 0, "success"),
            ("restart needed", restart, '/a /e /d:"%s"' % target, [], 3010, "restart"),
            ("cancelled", greeting, '/e /d:"%s"' % target, ["cancel"], 1602, "cancelled"),
            ("failed", failing, '/a /e /d:"%s"' % blocked, [], 1603, "failed"),
        ]
        for what, setup, arguments, answers, code, outcome in cases:
            with self.subTest(what):
                run = run_stub(arguments, stub=setup, answers=answers)
                self.assertEqual(run.exit_code, code, run.records)
                self.assertEqual(run.records[-1]["kind"], "result", run.records)
                self.assertEqual((run.records[-1]["outcome"], run.records[-1]["exitcode"]), (outcome, str(code)))
                self.assertEqual(run.records[-1]["error"] != "", outcome == "failed", run.records[-1])
        self.assertEqual(pf.registry_value(UNINSTALL_KEY + name + " R", "DisplayName"), None)

        # The uninstaller: 0 only when everything was removed, 1602 when the user declines.
        uninstaller = target + "\\Uninstall\\Uninstall.exe"
        declined = run_stub('/e /u:"%s"' % name, stub=pf.linux_path(uninstaller), answers=["no"])
        self.assertEqual(declined.exit_code, 1602, declined.records)
        removed = run_stub('/a /e /u:"%s"' % name, stub=pf.linux_path(uninstaller))
        self.assertEqual(removed.exit_code, 0, removed.records)
        self.assertEqual(result(removed)["outcome"], "success")
        self.assertIsNone(pf.registry_values(UNINSTALL_KEY + name))

    def test_a_volume_asked_for_with_no_answer_left_ends_the_run(self):
        files = {"files/one.bin": os.urandom(64 * 1024)}
        setup = pf.build_installer(self.work, project("Volumes", ["files/one.bin"],
                                                      extra='[archive]\ncompression = "none"\n'), files,
                                   extra_args=["--volume-size", "40000"])
        for volume in pf.volume_files(setup):
            os.remove(volume)
        target = pf.scratch_dir("volumes")
        self.addCleanup(pf.remove_tree, target)
        run = run_stub('/a /e /d:"%s"' % target, stub=setup, timeout=60)
        self.assertEqual(run.exit_code, 1602, run.records[:6])
        self.assertLessEqual(len(run.boxes()), 3, run.boxes())
        self.assertEqual(result(run)["outcome"], "cancelled")
        self.assertFalse(pf.exists(target + "\\one.bin"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
