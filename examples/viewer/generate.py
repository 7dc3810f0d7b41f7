#!/usr/bin/env python3
"""Makes the parts of the Northwind Viewer sample that are not kept in the repository: its manual
(generated/docs, 12 chapters of 25 pages, an index, a style sheet and pictures: 310 files), its
background picture and its icon. Run again, it writes the same bytes."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "generated")


def write(relative, data):
    path = os.path.join(OUT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def bmp24(width, height, pixel):
    stride = (width * 3 + 3) // 4 * 4
    rows = b"".join(b"".join(bytes(pixel(x, y)) for x in range(width)) + bytes(stride - width * 3)
                    for y in range(height))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + header + rows


def icon32():
    pixels = b"".join(bytes((0x60 + x * 4, 0x30 + y * 4, 0x20, 0xFF)) for y in range(32) for x in range(32))
    image = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 32, 0, 0, 0, 0, 0, 0) + pixels + bytes(128)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(image), 22) + image


def main():
    chapters = 12
    pages = 25
    links = []
    for c in range(1, chapters + 1):
        for p in range(1, pages + 1):
            name = "chapter%02d/page%02d.html" % (c, p)
            links.append('<li><a href="%s">Chapter %d, page %d</a></li>' % (name, c, p))
            write("docs/" + name, '<html><head><link rel="stylesheet" href="../style.css"></head><body>'
                  "<h1>Chapter %d, page %d</h1><p>%s</p></body></html>\n" % (c, p, "Northwind Viewer. " * (c + p)))
    write("docs/index.html", "<html><body><h1>Northwind Viewer</h1><ul>%s</ul></body></html>\n" % "".join(links))
    write("docs/style.css", "body { font-family: sans-serif; margin: 2em }\n")
    for i in range(8):
        write("docs/pictures/figure%d.bmp" % i, bmp24(16, 16, lambda x, y: (x * 16, y * 16, i * 30)))
    write("background.bmp", bmp24(64, 48, lambda x, y: (0x40 + y, 0x28 + y // 2, 0x10)))
    write("viewer.ico", icon32())


if __name__ == "__main__":
    main()
