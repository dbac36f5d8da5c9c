"""What the drawing tests read pictures with: pdftotext and pdftoppm of
poppler-utils, headless Chromium for SVG, and a small PNG reader (8-bit
RGB or RGBA, as cairo and Chromium write them), so that pixels can be
looked at without an imaging library."""

import os
import shutil
import struct
import subprocess
import tempfile
import zlib

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"


class Picture:
    def __init__(self, width, height, channels, rows):
        self.width, self.height, self.channels, self.rows = width, height, channels, rows

    def pixel(self, x, y):
        """(r, g, b) at column x, row y."""
        row = self.rows[y]
        i = x * self.channels
        return tuple(row[i:i + 3])


def read_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("PNG kind not read here: depth {} colour {}".format(depth, colour))
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        previous = line
    return Picture(width, height, channels, rows)


def pdf_pages(path):
    out = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    raise ValueError("pdfinfo gave no page count")


def pdf_page_lines(path, page):
    """The text of one page in the order it is drawn, line by line."""
    out = subprocess.run(["pdftotext", "-raw", "-f", str(page), "-l", str(page), "-enc", "UTF-8",
                          path, "-"], capture_output=True, check=True).stdout.decode("utf-8")
    return [line.strip() for line in out.replace("\f", "\n").split("\n") if line.strip()]


def chromium_screenshot(svg_path, width, height, work):
    """Headless Chromium's picture of the SVG file, as a Picture."""
    profile = tempfile.mkdtemp(dir=work, prefix="chromium-")
    shot = os.path.join(work, "screenshot.png")
    argv = [CHROMIUM, "--headless", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--hide-scrollbars", "--user-data-dir=" + profile,
            "--window-size={},{}".format(width, height), "--screenshot=" + shot,
            "file://" + os.path.abspath(svg_path)]
    if os.geteuid() == 0:
        argv.insert(1, "--no-sandbox")
    subprocess.run(argv, capture_output=True, timeout=120, check=True,
                   env=dict(os.environ, HOME=work))
    with open(shot, "rb") as f:
        return read_png(f.read())
