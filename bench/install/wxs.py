"""The MSI peer of the installation benchmark: writes a WiX source for wixl that installs a data set
below INSTALLDIR, one component per file (the usual rule for MSI packages, and what lets Windows
Installer remove each file on uninstall). GUIDs are derived from the names, so the same data set
always gives the same package."""

import uuid
from xml.sax.saxutils import quoteattr

NAMESPACE = uuid.UUID("5f0e7a42-3c1d-4b8e-9a57-6d2c1b0f4e93")


def guid(*parts):
    return "{" + str(uuid.uuid5(NAMESPACE, "/".join(parts))).upper() + "}"


def product_code(name):
    return guid(name, "product")


def write_wxs(path, name, files):
    """files: (relative path with '/', source path as wixl should find it) pairs, sorted."""
    tree = {}  # folder tuple -> list of (file name, source)
    for rel, source in files:
        parts = tuple(rel.split("/"))
        tree.setdefault(parts[:-1], []).append((parts[-1], source))
        for depth in range(len(parts) - 1):
            tree.setdefault(parts[:depth], [])
    folders = sorted(tree)
    folder_ids = {folder: "INSTALLDIR" if not folder else "d%d" % i for i, folder in enumerate(folders)}
    children = {}
    for folder in folders:
        if folder:
            children.setdefault(folder[:-1], []).append(folder)

    out = []
    components = []

    def emit(folder, indent):
        pad = " " * indent
        for file_name, source in tree[folder]:
            n = len(components)
            components.append("c%d" % n)
            out.append('%s<Component Id="c%d" Guid="%s" Win64="yes">' % (pad, n, guid(name, *folder, file_name)))
            out.append('%s  <File Id="f%d" Name=%s Source=%s KeyPath="yes"/>' % (pad, n, quoteattr(file_name),
                                                                               quoteattr(source)))
            out.append("%s</Component>" % pad)
        for child in children.get(folder, []):
            out.append('%s<Directory Id="%s" Name=%s>' % (pad, folder_ids[child], quoteattr(child[-1])))
            emit(child, indent + 2)
            out.append("%s</Directory>" % pad)

    emit((), 10)
    head = [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
        '  <Product Id="%s" Name=%s Language="1033" Version="1.0.0" Manufacturer="Halvorn Bench"'
        ' UpgradeCode="%s">' % (product_code(name), quoteattr(name), guid(name, "upgrade")),
        '    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>',
        '    <Media Id="1" Cabinet="data.cab" EmbedCab="yes"/>',
        '    <Directory Id="TARGETDIR" Name="SourceDir">',
        '      <Directory Id="ProgramFiles64Folder">',
        '        <Directory Id="HalvornBench" Name="Halvorn Bench">',
        '          <Directory Id="INSTALLDIR" Name=%s>' % quoteattr(name),
    ]
    tail = ["          </Directory>", "        </Directory>", "      </Directory>", "    </Directory>",
            '    <Feature Id="Main" Level="1">']
    tail += ['      <ComponentRef Id="%s"/>' % c for c in components]
    tail += ["    </Feature>", "  </Product>", "</Wix>", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(head + out + tail))
