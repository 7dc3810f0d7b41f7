"""Runs the real stub under Wine for end-to-end tests and reads what its user interface recorded.

The build passes the programs through the environment: HALVORN_STUB (the stub), HALVORN_LAUNCH (the
launcher that starts a program with an exact command line), HALVORN_WINE_RUNNER (the Wine runner)
and HALVORN_WINE_BUILD_DIR (the build folder whose Wine prefix it uses).
"""
import os
import subprocess
import tempfile
import unittest

STUB = os.environ.get("HALVORN_STUB", "")
LAUNCH = os.environ.get("HALVORN_LAUNCH", "")
WINE_RUN = ([os.environ["HALVORN_WINE_RUNNER"], "--build-dir", os.environ.get("HALVORN_WINE_BUILD_DIR", ".")]
            if os.environ.get("HALVORN_WINE_RUNNER") else [])


def windows_path(path):
    """The path as a program under Wine sees it: drive Z: is the Linux root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def unescape(value):
    out, i = [], 0
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value):
            out.append({"r": "\r", "n": "\n", "t": "\t", "\\": "\\"}.get(value[i + 1], value[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parse_records(text):
    """The automation file as a list of records: dicts with 'kind' and the recorded fields."""
    records, current = [], None
    for line in text.split("\r\n"):
        if line.startswith("[") and line.endswith("]"):
            current = {"kind": line[1:-1]}
            records.append(current)
        elif current is not None and "=" in line:
            name, value = line.split("=", 1)
            current[name] = unescape(value)
    return records


class Run:
    def __init__(self, exit_code, records, stdout, stderr):
        self.exit_code, self.records, self.stdout, self.stderr = exit_code, records, stdout, stderr

    def boxes(self):
        return [r for r in self.records if r["kind"] == "messagebox"]


def run_program(command_line, application=None, answers=None, timeout=120):
    """Starts a program under Wine with this exact command line, its user interface automated."""
    with tempfile.TemporaryDirectory(prefix="halvorn-e2e-") as work:
        record = os.path.join(work, "ui.txt")
        code_file = os.path.join(work, "exit-code.txt")
        env = dict(os.environ)
        env["HALVORN_AUTOMATION"] = windows_path(record)
        # The full exit code (1603, 3010): the Linux exit status keeps only its low 8 bits.
        env["HALVORN_LAUNCH_EXIT_CODE"] = windows_path(code_file)
        env["HALVORN_ANSWERS"] = ";".join(answers or [])
        env["HALVORN_LAUNCH_COMMAND_LINE"] = command_line
        if application:
            env["HALVORN_LAUNCH_APPLICATION"] = application
        else:
            env.pop("HALVORN_LAUNCH_APPLICATION", None)
        # Output goes to files, not pipes: a Wine service that the program starts inherits them
        # and may outlive it, and a pipe would then keep us waiting for its end.
        with open(os.path.join(work, "out"), "w+b") as out, open(os.path.join(work, "err"), "w+b") as err:
            # The program's current folder is the scratch folder: what a product writes relative to
            # it (a relative shared folder, say) never lands in the source tree.
            p = subprocess.run(WINE_RUN + [LAUNCH], env=env, stdout=out, stderr=err, timeout=timeout, cwd=work)
            out.seek(0)
            err.seek(0)
            p.stdout, p.stderr = out.read(), err.read()
        text = ""
        if os.path.exists(record):
            with open(record, "rb") as f:
                text = f.read().decode("latin-1")
        exit_code = p.returncode
        if os.path.exists(code_file):
            with open(code_file) as f:
                exit_code = int(f.read().strip() or exit_code)
        return Run(exit_code, parse_records(text), p.stdout, p.stderr)


def run_stub(arguments, stub=None, **kwargs):
    """Runs the stub with the given command-line tail (exactly as written)."""
    line = '"%s"' % windows_path(stub or STUB)
    if arguments:
        line += " " + arguments
    return run_program(line, **kwargs)


class StubTestCase(unittest.TestCase):
    def setUp(self):
        if not (STUB and LAUNCH and WINE_RUN):
            self.skipTest("HALVORN_STUB, HALVORN_LAUNCH and HALVORN_WINE_RUNNER must be set")

    def assertSingleFatalBox(self, run, text):
        boxes = run.boxes()
        self.assertEqual(len(boxes), 1, run.records)
        self.assertEqual(boxes[0]["caption"], "FATAL ERROR - Halvorn Setup")
        self.assertEqual(boxes[0]["icon"], "error")
        self.assertEqual(boxes[0]["text"], text)
        self.assertEqual(run.exit_code, 1)
