"""Building real installers from small projects, and looking at what they left in the Wine prefix.

Every installer test follows the same road: write a project (a TOML text and its files) into a
temporary folder, build `setup.exe` with the builder, run it under Wine (harness.run_stub), then
read back files, folders and registry values from the Wine prefix the run used.

The environment names the programs, as for harness.py:
  HALVORN_BUILDER         the builder; a name ending in ".exe" (the win64 tree's builder) runs under
                          the Wine runner and is given Windows paths, a host builder runs directly
  HALVORN_STUB            the stub the installers are built on
  HALVORN_WINE_RUNNER     cmake/wine-run
  HALVORN_WINE_BUILD_DIR  the build tree whose prefix (<dir>/wine/prefix) every run shares

Building
  build_installer(workdir, toml_text, files, extra_args=(), output="setup.exe") -> Linux path of the
      installer. The project goes to <workdir>/project (project.toml and `files`, a dict of relative
      name -> bytes or str; "/" separates folders), the installer to <workdir>/out, volume files
      beside it. A failed build raises BuildFailed with the builder's output.
  build_project(...)  the same, returning (subprocess result, installer path) without checking.
  write_project(workdir, toml_text, files) -> path of project.toml.
  volume_files(setup) -> sorted paths of the "*.VOV" files beside an installer.
  halvorn(*args)      runs the builder; an argument given as ("path", p) is converted for it.

Paths in the prefix
  prefix(), drive_c()             Linux paths of the prefix and of its C: drive
  linux_path(windows)             "C:\\Program Files\\X" -> the Linux path; any drive the prefix maps
                                  (dosdevices); letter case of existing components is matched as
                                  Windows would
  wine_path(linux)                the Windows path of a Linux path: C:\\... inside drive_c, else Z:\\...
  read_file(windows) -> bytes or None; exists(windows); list_tree(windows) -> sorted relative names
                                  ("sub\\a.txt") of the files below a folder, [] if it is missing
  remove_tree(windows)            deletes a folder or file if present (cleanup between tests)
  scratch_dir(name) -> a fresh Windows folder path C:\\halvorn-e2e\\<name>-<random> (not created)
  shell_folder(name)              a folder from the prefix's "Shell Folders" keys, e.g. "Desktop",
                                  "Programs", "StartUp", "Common Programs", "Fonts"

Registry (through `reg` run by the Wine runner: it sees the live registry of the running
wineserver, which the prefix's *.reg files only catch up with later)
  registry_values(key, view=None) -> {name: value} or None when the key is missing; the default
      value is named ""; REG_SZ/REG_EXPAND_SZ give str, REG_DWORD/REG_QWORD int, REG_BINARY bytes,
      REG_MULTI_SZ a list of str. view=32 or 64 picks the registry view (/reg:32, /reg:64).
  registry_value(key, name, view=None) -> the value, or None
  registry_subkeys(key, view=None) -> names of the direct subkeys ([] when the key is missing)
  delete_registry_key(key, view=None) removes a key with its subkeys if present
  Keys are written as reg does: "HKLM\\Software\\...", "HKCU\\...", "HKCR\\...".

Example
  import project_fixture as pf
  from harness import run_stub

  class Install(pf.ProjectTestCase):
      def test_files_arrive(self):
          target = pf.scratch_dir("basic")
          self.addCleanup(pf.remove_tree, target)
          setup = pf.build_installer(self.work, PROJECT, {"files/a.txt": b"hello"})
          run = run_stub('/a /d:"%s"' % target, stub=setup)
          self.assertEqual(pf.read_file(target + "\\a.txt"), b"hello")

ProjectTestCase (a harness.StubTestCase) skips when the builder or the Wine runner is missing and
gives each test a temporary folder `self.work`, removed afterwards.
"""
import os
import re
import shutil
import subprocess
import tempfile
import uuid

from harness import STUB, WINE_RUN, StubTestCase, windows_path

BUILDER = os.environ.get("HALVORN_BUILDER", "")
WINE_BUILD_DIR = os.environ.get("HALVORN_WINE_BUILD_DIR", "")


class BuildFailed(AssertionError):
    pass


# --- Building -----------------------------------------------------------------------------------

def builder_path(path):
    return windows_path(path) if BUILDER.endswith(".exe") else path


def halvorn(*args, env=None, timeout=300):
    """Runs the builder; arguments given as ("path", p) are passed as paths."""
    command = ([] if not BUILDER.endswith(".exe") else WINE_RUN) + [BUILDER]
    for a in args:
        command.append(builder_path(a[1]) if isinstance(a, tuple) else a)
    full_env = dict(os.environ)
    full_env.update(env or {})
    return subprocess.run(command, env=full_env, capture_output=True, text=True, timeout=timeout)


def write_project(workdir, toml_text, files):
    folder = os.path.join(workdir, "project")
    os.makedirs(folder, exist_ok=True)
    for name, data in (files or {}).items():
        path = os.path.join(folder, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
    project = os.path.join(folder, "project.toml")
    with open(project, "w", encoding="utf-8", newline="\n") as f:
        f.write(toml_text)
    return project


def build_project(workdir, toml_text, files, extra_args=(), output="setup.exe", env=None):
    project = write_project(workdir, toml_text, files)
    out = os.path.join(workdir, "out")
    os.makedirs(out, exist_ok=True)
    setup = os.path.join(out, output)
    args = ["build", ("path", project), "-o", ("path", setup)]
    if STUB:
        args += ["--stub", ("path", STUB)]
    return halvorn(*args, *extra_args, env=env), setup


def build_installer(workdir, toml_text, files, extra_args=(), output="setup.exe", env=None):
    result, setup = build_project(workdir, toml_text, files, extra_args, output, env)
    if result.returncode != 0:
        raise BuildFailed("halvorn build failed (%d):\n%s%s" % (result.returncode, result.stdout, result.stderr))
    return setup


def volume_files(setup):
    folder = os.path.dirname(os.path.abspath(setup))
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.upper().endswith(".VOV"))


# --- Paths in the prefix ------------------------------------------------------------------------

def prefix():
    return os.path.join(os.path.abspath(WINE_BUILD_DIR or "."), "wine", "prefix")


def drive_c():
    return os.path.join(prefix(), "drive_c")


def _match_case(folder, name):
    """The existing entry of `folder` that is `name` without regard to case, else `name`."""
    if os.path.exists(os.path.join(folder, name)):
        return name
    try:
        lower = name.lower()
        for entry in os.listdir(folder):
            if entry.lower() == lower:
                return entry
    except OSError:
        pass
    return name


def linux_path(windows):
    """The Linux path of a Windows path in the prefix (drive letter required)."""
    m = re.match(r"^([A-Za-z]):(.*)$", windows)
    if not m:
        raise ValueError("not a Windows path with a drive: %r" % windows)
    root = os.path.realpath(os.path.join(prefix(), "dosdevices", m.group(1).lower() + ":"))
    path = root
    for part in [p for p in m.group(2).replace("/", "\\").split("\\") if p]:
        path = os.path.join(path, _match_case(path, part))
    return path


def wine_path(linux):
    """The Windows path of a Linux path: on C: inside the prefix's drive, else on Z:."""
    full = os.path.realpath(linux)
    c = os.path.realpath(drive_c())
    if full == c or full.startswith(c + os.sep):
        return "C:\\" + os.path.relpath(full, c).replace(os.sep, "\\").lstrip(".")
    return windows_path(full)


def read_file(windows):
    try:
        with open(linux_path(windows), "rb") as f:
            return f.read()
    except OSError:
        return None


def exists(windows):
    return os.path.lexists(linux_path(windows))


def list_tree(windows):
    root = linux_path(windows)
    out = []
    for folder, _, names in os.walk(root):
        for n in names:
            out.append(os.path.relpath(os.path.join(folder, n), root).replace(os.sep, "\\"))
    return sorted(out)


def remove_tree(windows):
    path = linux_path(windows)
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path, ignore_errors=True)
    elif os.path.lexists(path):
        os.remove(path)


def scratch_dir(name):
    return "C:\\halvorn-e2e\\%s-%s" % (name, uuid.uuid4().hex[:8])


def shell_folder(name):
    for key in ("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"):
        value = registry_value(key, name)
        if value is not None:
            return value
    raise KeyError("no shell folder %r" % name)


# --- Registry -----------------------------------------------------------------------------------

_VALUE_LINE = re.compile(r"^ {4}(.*?) {4}(REG_[A-Z_]+)(?: {4}(.*))?$")


def _reg(args, view):
    if not WINE_RUN:
        raise RuntimeError("HALVORN_WINE_RUNNER must be set to read the registry")
    command = WINE_RUN + ["reg"] + list(args) + (["/reg:%d" % view] if view else [])
    return subprocess.run(command, capture_output=True, timeout=60)


def _convert(kind, text):
    if kind in ("REG_DWORD", "REG_QWORD"):
        return int(text, 16)
    if kind == "REG_BINARY":
        return bytes.fromhex(text)
    if kind == "REG_MULTI_SZ":
        return text.split("\\0") if text else []
    return text


def _query(key, view):
    """(values, subkeys) of a key, or None when it is missing."""
    p = _reg(["query", key], view)
    if p.returncode != 0:
        return None
    values, subkeys = {}, []
    lines = p.stdout.decode("utf-8", "replace").replace("\r\n", "\n").split("\n")
    header = None
    for line in lines:
        if not line.strip():
            continue
        m = _VALUE_LINE.match(line)
        if m and header is not None:
            name = "" if m.group(1) == "(Default)" else m.group(1)
            values[name] = _convert(m.group(2), m.group(3) or "")
        elif header is None:
            header = line.rstrip("\\")
        elif line.lower().startswith(header.lower() + "\\"):
            subkeys.append(line[len(header) + 1:])
    return values, subkeys


def registry_values(key, view=None):
    q = _query(key, view)
    return None if q is None else q[0]


def registry_value(key, name, view=None):
    values = registry_values(key, view)
    return None if values is None else values.get(name)


def registry_subkeys(key, view=None):
    q = _query(key, view)
    return [] if q is None else q[1]


def delete_registry_key(key, view=None):
    _reg(["delete", key, "/f"], view)


# --- Test case ----------------------------------------------------------------------------------

class ProjectTestCase(StubTestCase):
    def setUp(self):
        super().setUp()
        if not BUILDER:
            self.skipTest("HALVORN_BUILDER must be set")
        self.work = tempfile.mkdtemp(prefix="halvorn-project-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
