#!/usr/bin/env python3
"""Checks a built stub as a file: a PE image of the expected machine (large-address aware when
32-bit), a GUI program that imports only DLLs Windows always loads from its own folder, with icon 1
and a manifest that asks for administrator rights and common controls 6. Prints the size.

usage: check_stub_image.py STUB.exe x86|x64
"""
import struct
import sys

# DLLs the system loads from its own folder whatever the search order (the known DLLs), of which
# the stub may import. Everything else must be loaded at run time by full path.
KNOWN_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
              "oleaut32.dll", "msvcrt.dll", "comdlg32.dll", "shlwapi.dll", "ntdll.dll", "rpcrt4.dll"}


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, self.section_count, _, _, _, self.optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        dirs = opt + (96 if self.magic == 0x10B else 112)
        self.directories = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(16)]
        self.sections = []
        table = opt + self.optional_size
        for i in range(self.section_count):
            name, vsize, va, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("latin-1"), va, max(vsize, rsize), raw))

    def offset(self, rva):
        for _, va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("address %#x lies in no section" % rva)

    def cstring(self, rva):
        o = self.offset(rva)
        return self.data[o:self.data.index(b"\0", o)].decode("latin-1")

    def imports(self):
        rva, _ = self.directories[1]
        names, o = [], self.offset(rva)
        while True:
            fields = struct.unpack_from("<IIIII", self.data, o)
            if not any(fields):
                return names
            names.append(self.cstring(fields[3]).lower())
            o += 20

    def resources(self):
        """(type, id) -> bytes for the resource tree's first language of each entry."""
        base_rva, _ = self.directories[2]
        base = self.offset(base_rva)
        out = {}

        def entries(o):
            named, ids = struct.unpack_from("<HH", self.data, o + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, o + 16 + 8 * i)
                yield name, target

        for rtype, t in entries(base):
            for rid, n in entries(base + (t & 0x7FFFFFFF)):
                for _, leaf in entries(base + (n & 0x7FFFFFFF)):
                    data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    o = self.offset(data_rva)
                    out[(rtype, rid)] = self.data[o:o + size]
                    break
        return out


def main():
    path, arch = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    image = Image(data)
    failures = []
    expected_machine, expected_magic = {"x86": (0x14C, 0x10B), "x64": (0x8664, 0x20B)}[arch]
    if image.machine != expected_machine or image.magic != expected_magic:
        failures.append("machine %#x / optional header %#x, expected %#x / %#x" %
                        (image.machine, image.magic, expected_machine, expected_magic))
    if arch == "x86" and not image.characteristics & 0x20:
        failures.append("the 32-bit stub is not large-address aware")
    if image.subsystem != 2:
        failures.append("subsystem %d, expected 2 (GUI)" % image.subsystem)
    imports = image.imports()
    strays = [d for d in imports if d not in KNOWN_DLLS]
    if strays:
        failures.append("imports DLLs that are not always loaded from the system folder: %s" % ", ".join(strays))
    resources = image.resources()
    if (14, 1) not in resources:
        failures.append("no icon group 1")
    manifest = resources.get((24, 1), b"").decode("utf-8", "replace")
    if 'level="requireAdministrator"' not in manifest:
        failures.append("the manifest does not ask for administrator rights")
    if "Microsoft.Windows.Common-Controls" not in manifest or 'version="6.0.0.0"' not in manifest:
        failures.append("the manifest does not ask for common controls 6")
    print("%s: %s, %d bytes, %d sections, imports %s" % (path, arch, len(data), image.section_count, ", ".join(imports)))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
